// The setting keyins that drafting features put in their key-in texts to establish the active
// symbology before placement: the words of the setting tables under "KESTRALINE DraftCmd".  Each
// sets one of the host's active parameters from its argument, through the host's own keyin for
// it, so a value the host refuses is reported by the host and changes nothing.
//
//   DraftCmd AnnotationScale SET V | DEFAULT     annotation scale (DEFAULT: 1.0)
//   DraftCmd Dimension EXTENSION COLOR C         dimension extension-line colour
//   DraftCmd Dimension LEVEL NAME                level of new dimensions
//   DraftCmd Dimension LINESTYLE S               dimension line style
//   DraftCmd Dimension TEXT FONT F               dimension text font, by number or name
//   DraftCmd Dimension TEXT WIDTH|HEIGHT V       dimension text width / height
//   DraftCmd Dimension TEXT COLOR C              dimension text colour
//   DraftCmd Dimension TEXT WEIGHT W             dimension text weight
//   DraftCmd Dimension TEXT JUSTIFICATION J      left, center, right
//   DraftCmd Dimension TERMINATOR ARROW|STROKE|ORIGIN|DOT T   one terminator: default, none,
//                                                cell NAME, symbol FONT CHAR
//   DraftCmd Dimension TERMINATOR SCALE V        terminator scale
//   DraftCmd Dimension TERMINATOR COLOR C        terminator colour
//   DraftCmd Angle FLIP                          the active angle turned by 180 degrees when it
//                                                lies strictly between 90 and 270 (text reads
//                                                upright)
//   DraftCmd TextNode NUMBER N                   active text node number
//   DraftCmd LineStyle SCALE V                   line style scale
//   DraftCmd LineSpacing TYPE T                  text line spacing type
//   DraftCmd DimStyle NONE                       no active dimension style
//   DraftCmd TextStyle COLOR C                   text colour override on, with that colour
//   DraftCmd PredefinedText TEXT|NOTE STRING     places the given text (or note): the string
//                                                becomes the text to place and the placement
//                                                command starts
//   DraftCmd Font ACTIVE F                       active font, by number or name
//
// This module owns no state.
#pragma once

#include <string>

void cmd_kestraline_draftcmd_annotationscale_set(const std::string& unparsed);
void cmd_kestraline_draftcmd_annotationscale_default(const std::string& unparsed);
void cmd_kestraline_draftcmd_dimension_extension_color(const std::string& unparsed);
void cmd_kestraline_draftcmd_dimension_level(const std::string& unparsed);
void cmd_kestraline_draftcmd_dimension_linestyle(const std::string& unparsed);
void cmd_kestraline_draftcmd_dimension_text_font(const std::string& unparsed);
void cmd_kestraline_draftcmd_dimension_text_width(const std::string& unparsed);
void cmd_kestraline_draftcmd_dimension_text_height(const std::string& unparsed);
void cmd_kestraline_draftcmd_dimension_text_color(const std::string& unparsed);
void cmd_kestraline_draftcmd_dimension_text_weight(const std::string& unparsed);
void cmd_kestraline_draftcmd_dimension_text_justification(const std::string& unparsed);
void cmd_kestraline_draftcmd_dimension_terminator_arrow(const std::string& unparsed);
void cmd_kestraline_draftcmd_dimension_terminator_stroke(const std::string& unparsed);
void cmd_kestraline_draftcmd_dimension_terminator_origin(const std::string& unparsed);
void cmd_kestraline_draftcmd_dimension_terminator_dot(const std::string& unparsed);
void cmd_kestraline_draftcmd_dimension_terminator_scale(const std::string& unparsed);
void cmd_kestraline_draftcmd_dimension_terminator_color(const std::string& unparsed);
void cmd_kestraline_draftcmd_angle_flip(const std::string& unparsed);
void cmd_kestraline_draftcmd_textnode_number(const std::string& unparsed);
void cmd_kestraline_draftcmd_linestyle_scale(const std::string& unparsed);
void cmd_kestraline_draftcmd_linespacing_type(const std::string& unparsed);
void cmd_kestraline_draftcmd_dimstyle_none(const std::string& unparsed);
void cmd_kestraline_draftcmd_textstyle_color(const std::string& unparsed);
void cmd_kestraline_draftcmd_predefinedtext_text(const std::string& unparsed);
void cmd_kestraline_draftcmd_predefinedtext_note(const std::string& unparsed);
void cmd_kestraline_draftcmd_font_active(const std::string& unparsed);
