// The upload in hand: the parts of its path that the checks and the logs use.
#pragma once

void take_upload();  // splits upload_path into upload_dir, upload_name and upload_ext
