// The main screen: banner, job title, frame, statistics panel and the operator's status lines.
#pragma once

#include <string>

std::string banner_text();  // the title banner of row 2, colours and cursor moves included
// The title of the chosen job for row 4, empty when no job was chosen.
std::string job_title_text();
void draw_banner_and_title();  // sends the banner and the job's title
void draw_frame();  // sends the double-lined frame of rows 7-14, left in the window colour
void draw_statistics_panel(float msg_ratio);  // sends the caller's statistics, rows 15-21
void write_status_lines();                    // the operator's rows 23-24, on the local screen only
std::string status_name_line();               // row 24's text: name, level, speed and time left
