// Pauses that return at once, linked with the real clock into the test build of the door:
// the call runs as the shipped door runs it, time stamps real, without waiting out a pause.
#include "host/clock.h"
#include "host/console.h"

// Returns at once, whatever the length asked for; the screen is flushed as by a real pause.
void pause_seconds(int) {
    console_flush();
}
