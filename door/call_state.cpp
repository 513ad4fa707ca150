// The call's one record, defined here once.
#include "door/call_state.h"

CallState call;

// Every field back to its starting value.
void reset_call_state() {
    call = CallState{};
}
