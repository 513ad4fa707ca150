// Sleeping between polls of the keyboard and the line, until one of them has something.
#pragma once

// Sleeps until a key arrives, the line (when watched) has a byte or hangs up, a signal comes, or
// max_millis pass; returns at once when a key or a byte is already read ahead. A modem line's
// carrier wakes no sleep, so while one is watched the sleep lasts a second at most. The local
// screen is flushed first.
void wait_for_input(int max_millis, bool watch_line = true);
