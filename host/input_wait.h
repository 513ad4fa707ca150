// Idling between polls of the keyboard and the line.
#pragma once

void wait_for_input(int max_millis);  // returns when the keyboard or the line has something, or after max_millis
