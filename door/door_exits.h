// The two ways a call unwinds to main: through the exit path, or around it.
#pragma once

// Thrown by leave_call: the job stops where it is and the exit path runs.
struct LeaveCall {};

// Thrown when a file the door cannot do without is unusable; its message is already shown.
struct FatalEnd {};
