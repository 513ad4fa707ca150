// The caller's line as the door sees it: opened once at the start of the call, and its carrier.
#pragma once

void open_port();       // opens the caller's line; baud 0 when it cannot
int carrier_present();  // 0x80 while the caller is there, else 0; never waits
