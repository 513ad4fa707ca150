// LASTCALL.BBS in the exchange directory: who called last, and at what speed.
#pragma once

// 1 with last_caller_name and baud taken from LASTCALL.BBS's last record; 0, nothing changed,
// when the file cannot be opened for update or is shorter than one record's fields.
int read_last_caller();
