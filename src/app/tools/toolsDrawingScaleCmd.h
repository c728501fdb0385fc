// The drawing-scale keyins and the drawing-scale dialog.  The dialog is a form of the host's
// user interface: use drawing scale, the active scale (one of the standard scales or any value
// when the scale is free) and, when expanded, the allowed multi-scales; OK applies what was
// entered, then the closing questions run.  Every keyin ends by refreshing the dialog's texts
// and showing the active scale on the status line.
#pragma once

#include <string>

// KESTRALINE SETTINGS DRAWINGSCALE: determines the scale of the active model and shows the dialog.
void cmd_kestraline_settings_drawingscale(const std::string& unparsed);
// KESTRALINE TOOLS DRAWINGSCALE ...
void cmd_kestraline_tools_drawingscale_savescale(const std::string& unparsed);
void cmd_kestraline_tools_drawingscale_deletescale(const std::string& unparsed);
void cmd_kestraline_tools_drawingscale_savemultiscale(const std::string& unparsed);
void cmd_kestraline_tools_drawingscale_deletemultiscale(const std::string& unparsed);
void cmd_kestraline_tools_drawingscale_fromdgn(const std::string& unparsed);
void cmd_kestraline_tools_drawingscale_fromanns(const std::string& unparsed);
void cmd_kestraline_tools_drawingscale_fromref(const std::string& unparsed);
void cmd_kestraline_tools_drawingscale_fromcell(const std::string& unparsed);
void cmd_kestraline_tools_drawingscale_multifromdgn(const std::string& unparsed);
void cmd_kestraline_tools_drawingscale_multifromref(const std::string& unparsed);
void cmd_kestraline_tools_drawingscale_multifromcell(const std::string& unparsed);
void cmd_kestraline_tools_drawingscale_expanddown(const std::string& unparsed);
void cmd_kestraline_tools_drawingscale_shrinkup(const std::string& unparsed);
