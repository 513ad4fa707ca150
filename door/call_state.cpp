// The call's one record, defined here once.
#include "door/call_state.h"

CallState call;

void reset_call_state() {
    call = CallState{};
}
