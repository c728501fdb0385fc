#include "app/main/mainCommands.h"

#include "app/conform/conformDisplayPreview.h"
#include "app/conform/conformKeyins.h"
#include "app/conform/conformLevelQuery.h"
#include "app/draft/draftCell.h"
#include "app/draft/draftChooseCell.h"
#include "app/draft/draftMenu.h"
#include "app/draft/draftSettings.h"
#include "app/draft/draftWait.h"
#include "app/featuretables/db/ftmDBDisciplineDsn.h"
#include "app/featuretables/disciplineConvert.h"
#include "app/featuretables/disciplineFile.h"
#include "app/featuretables/disciplines.h"
#include "app/featuretables/file/fileCSVCmd.h"
#include "app/featuretables/file/fileDictCache.h"
#include "app/featuretables/ftmCheck.h"
#include "app/featuretables/ftmStorage.h"
#include "app/featuretables/standards.h"
#include "app/featuretables/standardsUpdate.h"
#include "app/ground/cmdSupport.h"
#include "app/ground/mainCommandTable.h"
#include "app/login/usersInbox.h"
#include "app/login/usersLogin.h"
#include "app/login/usersManager.h"
#include "app/login/usersPassword.h"
#include "app/main/cmdMain.h"
#include "app/main/mainHooks.h"
#include "app/main/mainHooksMenu.h"
#include "app/main/mainLoad.h"
#include "app/main/mainNoUseKeyins.h"
#include "app/report/batchSubstCmd.h"
#include "app/report/newHisto.h"
#include "app/report/reportCmd.h"
#include "app/report/reportViewCmd.h"
#include "app/server/serverClientSettings.h"
#include "app/server/serverConfigUpgrade.h"
#include "app/tools/cmdAdministration.h"
#include "app/tools/cmdConfiguration.h"
#include "app/tools/cmdLaunch.h"
#include "app/tools/supportOptions.h"
#include "app/tools/toolsDrawingScaleCmd.h"
#include "app/watermark/certify.h"
#include "app/watermark/watermarkCmd.h"
#include "host/hostStatus.h"

#define MAINCMD_ENTRY(handler, number) MainCommandHandler{#handler, handler, number}

namespace {

const std::vector<MainCommandHandler> kHandlers = {
    // The application itself.
    MAINCMD_ENTRY(cmd_kestraline_unload, CMD_KESTRALINE_UNLOAD),
    MAINCMD_ENTRY(cmd_kestraline_setfencetoggle, CMD_KESTRALINE_SETFENCETOGGLE),
    MAINCMD_ENTRY(cmd_kestraline_autostart, CMD_KESTRALINE_AUTOSTART),
    MAINCMD_ENTRY(cmd_kestraline_dialog_toolbox, CMD_KESTRALINE_DIALOG_TOOLBOX),
    MAINCMD_ENTRY(cmd_kestraline_restart, CMD_KESTRALINE_RESTART),
    MAINCMD_ENTRY(cmd_kestraline_clear_settings, CMD_KESTRALINE_CLEAR_SETTINGS),
    MAINCMD_ENTRY(cmd_kestraline_clear_cache, CMD_KESTRALINE_CLEAR_CACHE),

    // Starting programs and opening files.
    MAINCMD_ENTRY(cmd_kestraline_runscript, CMD_KESTRALINE_RUNSCRIPT),
    MAINCMD_ENTRY(cmd_kestraline_openfile, CMD_KESTRALINE_OPENFILE),
    MAINCMD_ENTRY(cmd_kestraline_runexternal, CMD_KESTRALINE_RUNEXTERNAL),
    MAINCMD_ENTRY(cmd_kestraline_runfromcache, CMD_KESTRALINE_RUNFROMCACHE),
    MAINCMD_ENTRY(cmd_kestraline_launch, CMD_KESTRALINE_LAUNCH),

    // Feature tables to and from text files.
    MAINCMD_ENTRY(cmd_kestraline_file, CMD_KESTRALINE_FILE),
    MAINCMD_ENTRY(cmd_kestraline_file_exportcsv, CMD_KESTRALINE_FILE_EXPORTCSV),
    MAINCMD_ENTRY(cmd_kestraline_file_importcsv, CMD_KESTRALINE_FILE_IMPORTCSV),
    MAINCMD_ENTRY(cmd_kestraline_file_loadcsvsettings, CMD_KESTRALINE_FILE_LOADCSVSETTINGS),
    MAINCMD_ENTRY(cmd_kestraline_file_savecsvsettings, CMD_KESTRALINE_FILE_SAVECSVSETTINGS),

    // Standards and disciplines.
    MAINCMD_ENTRY(cmd_kestraline_standard_new, CMD_KESTRALINE_STANDARD_NEW),
    MAINCMD_ENTRY(cmd_kestraline_standard_delete, CMD_KESTRALINE_STANDARD_DELETE),
    MAINCMD_ENTRY(cmd_kestraline_standard_edit, CMD_KESTRALINE_STANDARD_EDIT),
    MAINCMD_ENTRY(cmd_kestraline_standard_dialog, CMD_KESTRALINE_STANDARD_DIALOG),
    MAINCMD_ENTRY(cmd_kestraline_standard_rename, CMD_KESTRALINE_STANDARD_RENAME),
    MAINCMD_ENTRY(cmd_kestraline_standard_empty, CMD_KESTRALINE_STANDARD_EMPTY),
    MAINCMD_ENTRY(cmd_kestraline_standard_update, CMD_KESTRALINE_STANDARD_UPDATE),
    MAINCMD_ENTRY(cmd_kestraline_disciplines_edit_config, CMD_KESTRALINE_DISCIPLINES_EDIT_CONFIG),
    MAINCMD_ENTRY(cmd_kestraline_disciplines_new, CMD_KESTRALINE_DISCIPLINES_NEW),
    MAINCMD_ENTRY(cmd_kestraline_disciplines_copy, CMD_KESTRALINE_DISCIPLINES_COPY),
    MAINCMD_ENTRY(cmd_kestraline_disciplines_rename, CMD_KESTRALINE_DISCIPLINES_RENAME),
    MAINCMD_ENTRY(cmd_kestraline_disciplines_delete, CMD_KESTRALINE_DISCIPLINES_DELETE),
    MAINCMD_ENTRY(cmd_kestraline_disciplines_import, CMD_KESTRALINE_DISCIPLINES_IMPORT),
    MAINCMD_ENTRY(cmd_kestraline_disciplines_list, CMD_KESTRALINE_DISCIPLINES_LIST),
    MAINCMD_ENTRY(cmd_kestraline_disciplines_load, CMD_KESTRALINE_DISCIPLINES_LOAD),
    MAINCMD_ENTRY(cmd_kestraline_disciplines_convert, CMD_KESTRALINE_DISCIPLINES_CONVERT),
    MAINCMD_ENTRY(cmd_kestraline_tables, CMD_KESTRALINE_TABLES),

    // Logging in and out.
    MAINCMD_ENTRY(cmd_kestraline_database_connect, CMD_KESTRALINE_DATABASE_CONNECT),
    MAINCMD_ENTRY(cmd_kestraline_database_disconnect, CMD_KESTRALINE_DATABASE_DISCONNECT),
    MAINCMD_ENTRY(cmd_kestraline_database_autologin, CMD_KESTRALINE_DATABASE_AUTOLOGIN),
    MAINCMD_ENTRY(cmd_kestraline_database_messages, CMD_KESTRALINE_DATABASE_MESSAGES),
    MAINCMD_ENTRY(cmd_kestraline_database_edit, CMD_KESTRALINE_DATABASE_EDIT),
    MAINCMD_ENTRY(cmd_kestraline_database_users, CMD_KESTRALINE_DATABASE_USERS),
    MAINCMD_ENTRY(cmd_kestraline_autologin, CMD_KESTRALINE_AUTOLOGIN),

    // The User Manager's buttons.
    MAINCMD_ENTRY(cmd_kestraline_profile_newuser, CMD_KESTRALINE_PROFILE_NEWUSER),
    MAINCMD_ENTRY(cmd_kestraline_profile_delete, CMD_KESTRALINE_PROFILE_DELETE),
    MAINCMD_ENTRY(cmd_kestraline_profile_save, CMD_KESTRALINE_PROFILE_SAVE),
    MAINCMD_ENTRY(cmd_kestraline_profile_cancel, CMD_KESTRALINE_PROFILE_CANCEL),
    MAINCMD_ENTRY(cmd_kestraline_profile_browsetables, CMD_KESTRALINE_PROFILE_BROWSETABLES),
    MAINCMD_ENTRY(cmd_kestraline_profile_browsemarker, CMD_KESTRALINE_PROFILE_BROWSEMARKER),
    MAINCMD_ENTRY(cmd_kestraline_profile_browsewatermark, CMD_KESTRALINE_PROFILE_BROWSEWATERMARK),
    MAINCMD_ENTRY(cmd_kestraline_profile_editmenufile, CMD_KESTRALINE_PROFILE_EDITMENUFILE),
    MAINCMD_ENTRY(cmd_kestraline_profile_certifybrowsecelllib, CMD_KESTRALINE_PROFILE_CERTIFYBROWSECELLLIB),
    MAINCMD_ENTRY(cmd_kestraline_profile_sigbrowsecelllib, CMD_KESTRALINE_PROFILE_SIGBROWSECELLLIB),
    MAINCMD_ENTRY(cmd_kestraline_profile_importcsv, CMD_KESTRALINE_PROFILE_IMPORTCSV),
    MAINCMD_ENTRY(cmd_kestraline_profile_exportcsv, CMD_KESTRALINE_PROFILE_EXPORTCSV),
    MAINCMD_ENTRY(cmd_kestraline_profile_importpwl, CMD_KESTRALINE_PROFILE_IMPORTPWL),
    MAINCMD_ENTRY(cmd_kestraline_profile_exportpwl, CMD_KESTRALINE_PROFILE_EXPORTPWL),
    MAINCMD_ENTRY(cmd_kestraline_profile_newgroup, CMD_KESTRALINE_PROFILE_NEWGROUP),
    MAINCMD_ENTRY(cmd_kestraline_profile_viewconfigfile, CMD_KESTRALINE_PROFILE_VIEWCONFIGFILE),

    // Administration and help.
    MAINCMD_ENTRY(cmd_kestraline_administration, CMD_KESTRALINE_ADMINISTRATION),
    MAINCMD_ENTRY(cmd_kestraline_administration_editdefaultsettings,
                  CMD_KESTRALINE_ADMINISTRATION_EDITDEFAULTSETTINGS),
    MAINCMD_ENTRY(cmd_kestraline_administration_editdefaultconfig,
                  CMD_KESTRALINE_ADMINISTRATION_EDITDEFAULTCONFIG),
    MAINCMD_ENTRY(cmd_kestraline_administration_viewcurrentsettings,
                  CMD_KESTRALINE_ADMINISTRATION_VIEWCURRENTSETTINGS),
    MAINCMD_ENTRY(cmd_kestraline_administration_viewcurrentconfig,
                  CMD_KESTRALINE_ADMINISTRATION_VIEWCURRENTCONFIG),
    MAINCMD_ENTRY(cmd_kestraline_administration_prompt_disablecreatenewdisciplinecfg,
                  CMD_KESTRALINE_ADMINISTRATION_PROMPT_DISABLECREATENEWDISCIPLINECFG),
    MAINCMD_ENTRY(cmd_kestraline_administration_help_about, CMD_KESTRALINE_ADMINISTRATION_HELP_ABOUT),
    MAINCMD_ENTRY(cmd_kestraline_administration_help_manual, CMD_KESTRALINE_ADMINISTRATION_HELP_MANUAL),
    MAINCMD_ENTRY(cmd_kestraline_administration_help_quick, CMD_KESTRALINE_ADMINISTRATION_HELP_QUICK),
    MAINCMD_ENTRY(cmd_kestraline_administration_help_releasenotes,
                  CMD_KESTRALINE_ADMINISTRATION_HELP_RELEASENOTES),
    MAINCMD_ENTRY(cmd_kestraline_administration_help_website, CMD_KESTRALINE_ADMINISTRATION_HELP_WEBSITE),
    MAINCMD_ENTRY(cmd_kestraline_administration_help_techsupport,
                  CMD_KESTRALINE_ADMINISTRATION_HELP_TECHSUPPORT),

    // Configuration and support.
    MAINCMD_ENTRY(cmd_kestraline_configuration_export, CMD_KESTRALINE_CONFIGURATION_EXPORT),
    MAINCMD_ENTRY(cmd_kestraline_configuration_show, CMD_KESTRALINE_CONFIGURATION_SHOW),
    MAINCMD_ENTRY(cmd_kestraline_configuration_debug, CMD_KESTRALINE_CONFIGURATION_DEBUG),

    // Settings that drafting features establish before placement.
    MAINCMD_ENTRY(cmd_kestraline_draftcmd_annotationscale_set, CMD_KESTRALINE_DRAFTCMD_ANNOTATIONSCALE_SET),
    MAINCMD_ENTRY(cmd_kestraline_draftcmd_annotationscale_default, CMD_KESTRALINE_DRAFTCMD_ANNOTATIONSCALE_DEFAULT),
    MAINCMD_ENTRY(cmd_kestraline_draftcmd_dimension_extension_color, CMD_KESTRALINE_DRAFTCMD_DIMENSION_EXTENSION_COLOR),
    MAINCMD_ENTRY(cmd_kestraline_draftcmd_dimension_level, CMD_KESTRALINE_DRAFTCMD_DIMENSION_LEVEL),
    MAINCMD_ENTRY(cmd_kestraline_draftcmd_dimension_linestyle, CMD_KESTRALINE_DRAFTCMD_DIMENSION_LINESTYLE),
    MAINCMD_ENTRY(cmd_kestraline_draftcmd_dimension_text_font, CMD_KESTRALINE_DRAFTCMD_DIMENSION_TEXT_FONT),
    MAINCMD_ENTRY(cmd_kestraline_draftcmd_dimension_text_width, CMD_KESTRALINE_DRAFTCMD_DIMENSION_TEXT_WIDTH),
    MAINCMD_ENTRY(cmd_kestraline_draftcmd_dimension_text_height, CMD_KESTRALINE_DRAFTCMD_DIMENSION_TEXT_HEIGHT),
    MAINCMD_ENTRY(cmd_kestraline_draftcmd_dimension_text_color, CMD_KESTRALINE_DRAFTCMD_DIMENSION_TEXT_COLOR),
    MAINCMD_ENTRY(cmd_kestraline_draftcmd_dimension_text_weight, CMD_KESTRALINE_DRAFTCMD_DIMENSION_TEXT_WEIGHT),
    MAINCMD_ENTRY(cmd_kestraline_draftcmd_dimension_text_justification, CMD_KESTRALINE_DRAFTCMD_DIMENSION_TEXT_JUSTIFICATION),
    MAINCMD_ENTRY(cmd_kestraline_draftcmd_dimension_terminator_arrow, CMD_KESTRALINE_DRAFTCMD_DIMENSION_TERMINATOR_ARROW),
    MAINCMD_ENTRY(cmd_kestraline_draftcmd_dimension_terminator_stroke, CMD_KESTRALINE_DRAFTCMD_DIMENSION_TERMINATOR_STROKE),
    MAINCMD_ENTRY(cmd_kestraline_draftcmd_dimension_terminator_origin, CMD_KESTRALINE_DRAFTCMD_DIMENSION_TERMINATOR_ORIGIN),
    MAINCMD_ENTRY(cmd_kestraline_draftcmd_dimension_terminator_dot, CMD_KESTRALINE_DRAFTCMD_DIMENSION_TERMINATOR_DOT),
    MAINCMD_ENTRY(cmd_kestraline_draftcmd_dimension_terminator_scale,
                  CMD_KESTRALINE_DRAFTCMD_DIMENSION_TERMINATOR_SCALE),
    MAINCMD_ENTRY(cmd_kestraline_draftcmd_dimension_terminator_color, CMD_KESTRALINE_DRAFTCMD_DIMENSION_TERMINATOR_COLOR),
    MAINCMD_ENTRY(cmd_kestraline_draftcmd_angle_flip, CMD_KESTRALINE_DRAFTCMD_ANGLE_FLIP),
    MAINCMD_ENTRY(cmd_kestraline_draftcmd_textnode_number, CMD_KESTRALINE_DRAFTCMD_TEXTNODE_NUMBER),
    MAINCMD_ENTRY(cmd_kestraline_draftcmd_linestyle_scale, CMD_KESTRALINE_DRAFTCMD_LINESTYLE_SCALE),
    MAINCMD_ENTRY(cmd_kestraline_draftcmd_linespacing_type, CMD_KESTRALINE_DRAFTCMD_LINESPACING_TYPE),
    MAINCMD_ENTRY(cmd_kestraline_draftcmd_dimstyle_none, CMD_KESTRALINE_DRAFTCMD_DIMSTYLE_NONE),
    MAINCMD_ENTRY(cmd_kestraline_draftcmd_textstyle_color, CMD_KESTRALINE_DRAFTCMD_TEXTSTYLE_COLOR),
    MAINCMD_ENTRY(cmd_kestraline_draftcmd_predefinedtext_text, CMD_KESTRALINE_DRAFTCMD_PREDEFINEDTEXT_TEXT),
    MAINCMD_ENTRY(cmd_kestraline_draftcmd_predefinedtext_note, CMD_KESTRALINE_DRAFTCMD_PREDEFINEDTEXT_NOTE),
    MAINCMD_ENTRY(cmd_kestraline_draftcmd_font_active, CMD_KESTRALINE_DRAFTCMD_FONT_ACTIVE),
    MAINCMD_ENTRY(cmd_kestraline_draftcmd_onreset, CMD_KESTRALINE_DRAFTCMD_ONRESET),
    MAINCMD_ENTRY(cmd_kestraline_draftcmd_onresetcmd, CMD_KESTRALINE_DRAFTCMD_ONRESETCMD),
    MAINCMD_ENTRY(cmd_kestraline_draftcmd_onresetrestart, CMD_KESTRALINE_DRAFTCMD_ONRESETRESTART),
    MAINCMD_ENTRY(cmd_kestraline_draftcmd_postplace, CMD_KESTRALINE_DRAFTCMD_POSTPLACE),
    MAINCMD_ENTRY(cmd_kestraline_draftcmd_postplacecmd, CMD_KESTRALINE_DRAFTCMD_POSTPLACECMD),
    MAINCMD_ENTRY(cmd_kestraline_draftcmd_postplacerestart, CMD_KESTRALINE_DRAFTCMD_POSTPLACERESTART),
    MAINCMD_ENTRY(cmd_kestraline_draftcmd_postplaceorresetcmd, CMD_KESTRALINE_DRAFTCMD_POSTPLACEORRESETCMD),
    MAINCMD_ENTRY(cmd_kestraline_draftcmd_postplaceorresetrestart, CMD_KESTRALINE_DRAFTCMD_POSTPLACEORRESETRESTART),
    MAINCMD_ENTRY(cmd_kestraline_draftcmd_placecell_interactive, CMD_KESTRALINE_DRAFTCMD_PLACECELL_INTERACTIVE),
    MAINCMD_ENTRY(cmd_kestraline_draftcmd_placecell_origin, CMD_KESTRALINE_DRAFTCMD_PLACECELL_ORIGIN),
    MAINCMD_ENTRY(cmd_kestraline_draftcmd_selectcell_regex, CMD_KESTRALINE_DRAFTCMD_SELECTCELL_REGEX),
    MAINCMD_ENTRY(cmd_kestraline_draftcmd_selectcell_dialog, CMD_KESTRALINE_DRAFTCMD_SELECTCELL_DIALOG),
    MAINCMD_ENTRY(cmd_kestraline_draftcmd_string_case, CMD_KESTRALINE_DRAFTCMD_STRING_CASE),
    MAINCMD_ENTRY(cmd_kestraline_draftcmd_string_match, CMD_KESTRALINE_DRAFTCMD_STRING_MATCH),
    MAINCMD_ENTRY(cmd_kestraline_draftcmd_string_offset, CMD_KESTRALINE_DRAFTCMD_STRING_OFFSET),
    MAINCMD_ENTRY(cmd_kestraline_draftcmd_string_origin, CMD_KESTRALINE_DRAFTCMD_STRING_ORIGIN),
    MAINCMD_ENTRY(cmd_kestraline_draftcmd_string_regex, CMD_KESTRALINE_DRAFTCMD_STRING_REGEX),
    MAINCMD_ENTRY(cmd_kestraline_draftcmd_string_suggest, CMD_KESTRALINE_DRAFTCMD_STRING_SUGGEST),
    MAINCMD_ENTRY(cmd_kestraline_draftcmd_placetext, CMD_KESTRALINE_DRAFTCMD_PLACETEXT),
    MAINCMD_ENTRY(cmd_kestraline_draftmenu, CMD_KESTRALINE_DRAFTMENU),
    MAINCMD_ENTRY(cmd_kestraline_draft, CMD_KESTRALINE_DRAFT),
    MAINCMD_ENTRY(cmd_kestraline_settings_upgradeserverversion, CMD_KESTRALINE_SETTINGS_UPGRADESERVERVERSION),
    MAINCMD_ENTRY(cmd_kestraline_settings_client, CMD_KESTRALINE_SETTINGS_CLIENT),
    MAINCMD_ENTRY(cmd_kestraline_settings_server, CMD_KESTRALINE_SETTINGS_SERVER),
    MAINCMD_ENTRY(cmd_kestraline_settings_browseclient, CMD_KESTRALINE_SETTINGS_BROWSECLIENT),
    MAINCMD_ENTRY(cmd_kestraline_settings_browseserver, CMD_KESTRALINE_SETTINGS_BROWSESERVER),
    MAINCMD_ENTRY(cmd_kestraline_settings_clientcfg, CMD_KESTRALINE_SETTINGS_CLIENTCFG),
    MAINCMD_ENTRY(cmd_kestraline_settings_edit_client, CMD_KESTRALINE_SETTINGS_EDIT_CLIENT),
    MAINCMD_ENTRY(cmd_kestraline_settings_upgradeclientversion, CMD_KESTRALINE_SETTINGS_UPGRADECLIENTVERSION),

    // The drawing scale.
    MAINCMD_ENTRY(cmd_kestraline_settings_drawingscale, CMD_KESTRALINE_SETTINGS_DRAWINGSCALE),
    MAINCMD_ENTRY(cmd_kestraline_tools_drawingscale_savescale, CMD_KESTRALINE_TOOLS_DRAWINGSCALE_SAVESCALE),
    MAINCMD_ENTRY(cmd_kestraline_tools_drawingscale_deletescale, CMD_KESTRALINE_TOOLS_DRAWINGSCALE_DELETESCALE),
    MAINCMD_ENTRY(cmd_kestraline_tools_drawingscale_savemultiscale, CMD_KESTRALINE_TOOLS_DRAWINGSCALE_SAVEMULTISCALE),
    MAINCMD_ENTRY(cmd_kestraline_tools_drawingscale_deletemultiscale, CMD_KESTRALINE_TOOLS_DRAWINGSCALE_DELETEMULTISCALE),
    MAINCMD_ENTRY(cmd_kestraline_tools_drawingscale_fromdgn, CMD_KESTRALINE_TOOLS_DRAWINGSCALE_FROMDGN),
    MAINCMD_ENTRY(cmd_kestraline_tools_drawingscale_fromanns, CMD_KESTRALINE_TOOLS_DRAWINGSCALE_FROMANNS),
    MAINCMD_ENTRY(cmd_kestraline_tools_drawingscale_fromref, CMD_KESTRALINE_TOOLS_DRAWINGSCALE_FROMREF),
    MAINCMD_ENTRY(cmd_kestraline_tools_drawingscale_fromcell, CMD_KESTRALINE_TOOLS_DRAWINGSCALE_FROMCELL),
    MAINCMD_ENTRY(cmd_kestraline_tools_drawingscale_multifromdgn, CMD_KESTRALINE_TOOLS_DRAWINGSCALE_MULTIFROMDGN),
    MAINCMD_ENTRY(cmd_kestraline_tools_drawingscale_multifromref, CMD_KESTRALINE_TOOLS_DRAWINGSCALE_MULTIFROMREF),
    MAINCMD_ENTRY(cmd_kestraline_tools_drawingscale_multifromcell, CMD_KESTRALINE_TOOLS_DRAWINGSCALE_MULTIFROMCELL),
    MAINCMD_ENTRY(cmd_kestraline_tools_drawingscale_expanddown, CMD_KESTRALINE_TOOLS_DRAWINGSCALE_EXPANDDOWN),
    MAINCMD_ENTRY(cmd_kestraline_tools_drawingscale_shrinkup, CMD_KESTRALINE_TOOLS_DRAWINGSCALE_SHRINKUP),

    // The conform pass.
    MAINCMD_ENTRY(cmd_kestraline_conform_start, CMD_KESTRALINE_CONFORM_START),
    MAINCMD_ENTRY(cmd_kestraline_conform_next, CMD_KESTRALINE_CONFORM_NEXT),
    MAINCMD_ENTRY(cmd_kestraline_conform_ignore, CMD_KESTRALINE_CONFORM_IGNORE),
    MAINCMD_ENTRY(cmd_kestraline_conform_ignoreall, CMD_KESTRALINE_CONFORM_IGNOREALL),
    MAINCMD_ENTRY(cmd_kestraline_conform_change, CMD_KESTRALINE_CONFORM_CHANGE),
    MAINCMD_ENTRY(cmd_kestraline_conform_changeall, CMD_KESTRALINE_CONFORM_CHANGEALL),
    MAINCMD_ENTRY(cmd_kestraline_conform_add, CMD_KESTRALINE_CONFORM_ADD),
    MAINCMD_ENTRY(cmd_kestraline_conform_match, CMD_KESTRALINE_CONFORM_MATCH),
    MAINCMD_ENTRY(cmd_kestraline_conform_single, CMD_KESTRALINE_CONFORM_SINGLE),
    MAINCMD_ENTRY(cmd_kestraline_conform_batch, CMD_KESTRALINE_CONFORM_BATCH),
    MAINCMD_ENTRY(cmd_kestraline_conform_delete, CMD_KESTRALINE_CONFORM_DELETE),
    MAINCMD_ENTRY(cmd_kestraline_conform_deleteall, CMD_KESTRALINE_CONFORM_DELETEALL),
    MAINCMD_ENTRY(cmd_kestraline_conform_levels, CMD_KESTRALINE_CONFORM_LEVELS),
    MAINCMD_ENTRY(cmd_kestraline_conform_scanarea, CMD_KESTRALINE_CONFORM_SCANAREA),
    MAINCMD_ENTRY(cmd_kestraline_conform_drop, CMD_KESTRALINE_CONFORM_DROP),
    MAINCMD_ENTRY(cmd_kestraline_conform_dropall, CMD_KESTRALINE_CONFORM_DROPALL),
    MAINCMD_ENTRY(cmd_kestraline_conform_zoom, CMD_KESTRALINE_CONFORM_ZOOM),
    MAINCMD_ENTRY(cmd_kestraline_conform_findborder, CMD_KESTRALINE_CONFORM_FINDBORDER),
    MAINCMD_ENTRY(cmd_kestraline_conform_showdiffs, CMD_KESTRALINE_CONFORM_SHOWDIFFS),
    MAINCMD_ENTRY(cmd_kestraline_conform_checkcolourtable, CMD_KESTRALINE_CONFORM_CHECKCOLOURTABLE),
    MAINCMD_ENTRY(cmd_kestraline_conform_mldimrepair, CMD_KESTRALINE_CONFORM_MLDIMREPAIR),
    MAINCMD_ENTRY(cmd_kestraline_conform_autofixtagvalues, CMD_KESTRALINE_CONFORM_AUTOFIXTAGVALUES),
    MAINCMD_ENTRY(cmd_kestraline_conform_select, CMD_KESTRALINE_CONFORM_SELECT),
    MAINCMD_ENTRY(cmd_kestraline_conform_selectall, CMD_KESTRALINE_CONFORM_SELECTALL),
    MAINCMD_ENTRY(cmd_kestraline_conform_prompt_cellsettings, CMD_KESTRALINE_CONFORM_PROMPT_CELLSETTINGS),
    MAINCMD_ENTRY(cmd_kestraline_conform_prompt_colourtable, CMD_KESTRALINE_CONFORM_PROMPT_COLOURTABLE),
    MAINCMD_ENTRY(cmd_kestraline_conform_prompt_duplicatecells, CMD_KESTRALINE_CONFORM_PROMPT_DUPLICATECELLS),
    MAINCMD_ENTRY(cmd_kestraline_conform_prompt_dropcell, CMD_KESTRALINE_CONFORM_PROMPT_DROPCELL),
    MAINCMD_ENTRY(cmd_kestraline_dialog_conform, CMD_KESTRALINE_DIALOG_CONFORM),
    // The report viewer and the workbook export.
    MAINCMD_ENTRY(cmd_kestraline_viewreport, CMD_KESTRALINE_VIEWREPORT),
    MAINCMD_ENTRY(cmd_kestraline_report_edit_selectall, CMD_KESTRALINE_REPORT_EDIT_SELECTALL),
    MAINCMD_ENTRY(cmd_kestraline_report_edit_selectnone, CMD_KESTRALINE_REPORT_EDIT_SELECTNONE),
    MAINCMD_ENTRY(cmd_kestraline_report_edit_selectinvert, CMD_KESTRALINE_REPORT_EDIT_SELECTINVERT),
    MAINCMD_ENTRY(cmd_kestraline_report_file_exporttoxls, CMD_KESTRALINE_REPORT_FILE_EXPORTTOXLS),
    MAINCMD_ENTRY(cmd_kestraline_histogram, CMD_KESTRALINE_HISTOGRAM),
    // Watermarks.
    MAINCMD_ENTRY(cmd_kestraline_watermark_sign, CMD_KESTRALINE_WATERMARK_SIGN),
    MAINCMD_ENTRY(cmd_kestraline_watermark_certify, CMD_KESTRALINE_WATERMARK_CERTIFY),
    MAINCMD_ENTRY(cmd_kestraline_watermark_updateall, CMD_KESTRALINE_WATERMARK_UPDATEALL),
    MAINCMD_ENTRY(cmd_kestraline_watermark_readwatermark, CMD_KESTRALINE_WATERMARK_READWATERMARK),
    MAINCMD_ENTRY(cmd_kestraline_watermark_findfirst, CMD_KESTRALINE_WATERMARK_FINDFIRST),
    MAINCMD_ENTRY(cmd_kestraline_watermark_findnext, CMD_KESTRALINE_WATERMARK_FINDNEXT),
    MAINCMD_ENTRY(cmd_kestraline_watermark_showchanges, CMD_KESTRALINE_WATERMARK_SHOWCHANGES),
    MAINCMD_ENTRY(cmd_kestraline_watermark_viewflags, CMD_KESTRALINE_WATERMARK_VIEWFLAGS),
    MAINCMD_ENTRY(cmd_kestraline_watermark_removeall, CMD_KESTRALINE_WATERMARK_REMOVEALL),
    MAINCMD_ENTRY(cmd_kestraline_watermark_removeinvalidation, CMD_KESTRALINE_WATERMARK_REMOVEINVALIDATION),
    MAINCMD_ENTRY(cmd_kestraline_watermark_blockinvalidation, CMD_KESTRALINE_WATERMARK_BLOCKINVALIDATION),
    MAINCMD_ENTRY(cmd_kestraline_watermark_unblockinvalidation, CMD_KESTRALINE_WATERMARK_UNBLOCKINVALIDATION),
    MAINCMD_ENTRY(cmd_kestraline_watermark_placecertifymarker, CMD_KESTRALINE_WATERMARK_PLACECERTIFYMARKER),
    MAINCMD_ENTRY(cmd_kestraline_watermark_placesignaturemarker, CMD_KESTRALINE_WATERMARK_PLACESIGNATUREMARKER),
    MAINCMD_ENTRY(cmd_kestraline_tools_findvalidwatermarks, CMD_KESTRALINE_TOOLS_FINDVALIDWATERMARKS),
    MAINCMD_ENTRY(cmd_kestraline_tools_verifywatermark, CMD_KESTRALINE_TOOLS_VERIFYWATERMARK),
    MAINCMD_ENTRY(cmd_kestraline_dialog_watermarking, CMD_KESTRALINE_DIALOG_WATERMARKING),

    // Report jobs and the batch processor.
    MAINCMD_ENTRY(cmd_kestraline_report, CMD_KESTRALINE_REPORT),
    MAINCMD_ENTRY(cmd_kestraline_report_generate, CMD_KESTRALINE_REPORT_GENERATE),
    MAINCMD_ENTRY(cmd_kestraline_report_certify, CMD_KESTRALINE_REPORT_CERTIFY),
    MAINCMD_ENTRY(cmd_kestraline_report_delete, CMD_KESTRALINE_REPORT_DELETE),
    MAINCMD_ENTRY(cmd_kestraline_report_edit_options, CMD_KESTRALINE_REPORT_EDIT_OPTIONS),
    MAINCMD_ENTRY(cmd_kestraline_report_edit_remove, CMD_KESTRALINE_REPORT_EDIT_REMOVE),
    MAINCMD_ENTRY(cmd_kestraline_report_edit_removerefs, CMD_KESTRALINE_REPORT_EDIT_REMOVEREFS),
    MAINCMD_ENTRY(cmd_kestraline_report_edit_setlevels, CMD_KESTRALINE_REPORT_EDIT_SETLEVELS),
    MAINCMD_ENTRY(cmd_kestraline_report_file_addactivemodel, CMD_KESTRALINE_REPORT_FILE_ADDACTIVEMODEL),
    MAINCMD_ENTRY(cmd_kestraline_report_file_explore, CMD_KESTRALINE_REPORT_FILE_EXPLORE),
    MAINCMD_ENTRY(cmd_kestraline_report_file_findrefs, CMD_KESTRALINE_REPORT_FILE_FINDREFS),
    MAINCMD_ENTRY(cmd_kestraline_report_file_open, CMD_KESTRALINE_REPORT_FILE_OPEN),
    MAINCMD_ENTRY(cmd_kestraline_report_file_openselecteddgn, CMD_KESTRALINE_REPORT_FILE_OPENSELECTEDDGN),
    MAINCMD_ENTRY(cmd_kestraline_report_file_saveas, CMD_KESTRALINE_REPORT_FILE_SAVEAS),
    MAINCMD_ENTRY(cmd_kestraline_report_file_selectdgns, CMD_KESTRALINE_REPORT_FILE_SELECTDGNS),
    MAINCMD_ENTRY(cmd_kestraline_report_file_sqlqueries, CMD_KESTRALINE_REPORT_FILE_SQLQUERIES),
    MAINCMD_ENTRY(cmd_kestraline_report_prompt_continue, CMD_KESTRALINE_REPORT_PROMPT_CONTINUE),
    MAINCMD_ENTRY(cmd_kestraline_report_prompt_differingfeaturetables, CMD_KESTRALINE_REPORT_PROMPT_DIFFERINGFEATURETABLES),
    MAINCMD_ENTRY(cmd_kestraline_report_prompt_differingrefnestlevel, CMD_KESTRALINE_REPORT_PROMPT_DIFFERINGREFNESTLEVEL),
    MAINCMD_ENTRY(cmd_kestraline_report_prompt_differingwmsettings, CMD_KESTRALINE_REPORT_PROMPT_DIFFERINGWMSETTINGS),
    MAINCMD_ENTRY(cmd_kestraline_report_prompt_georeferences, CMD_KESTRALINE_REPORT_PROMPT_GEOREFERENCES),
    MAINCMD_ENTRY(cmd_kestraline_report_prompt_maxloggable, CMD_KESTRALINE_REPORT_PROMPT_MAXLOGGABLE),
    MAINCMD_ENTRY(cmd_kestraline_report_prompt_multimarkers, CMD_KESTRALINE_REPORT_PROMPT_MULTIMARKERS),
    MAINCMD_ENTRY(cmd_kestraline_report_prompt_multiwms, CMD_KESTRALINE_REPORT_PROMPT_MULTIWMS),
    MAINCMD_ENTRY(cmd_kestraline_report_prompt_overwritereport, CMD_KESTRALINE_REPORT_PROMPT_OVERWRITEREPORT),
    MAINCMD_ENTRY(cmd_kestraline_report_prompt_overwritewms, CMD_KESTRALINE_REPORT_PROMPT_OVERWRITEWMS),
    MAINCMD_ENTRY(cmd_kestraline_report_prompt_reflimitexceeded, CMD_KESTRALINE_REPORT_PROMPT_REFLIMITEXCEEDED),
    MAINCMD_ENTRY(cmd_kestraline_report_prompt_scanperioddefined, CMD_KESTRALINE_REPORT_PROMPT_SCANPERIODDEFINED),
    MAINCMD_ENTRY(cmd_kestraline_batch_process, CMD_KESTRALINE_BATCH_PROCESS),
    MAINCMD_ENTRY(cmd_kestraline_batch_browsefile, CMD_KESTRALINE_BATCH_BROWSEFILE),
    MAINCMD_ENTRY(cmd_kestraline_batch_definesubstitutions, CMD_KESTRALINE_BATCH_DEFINESUBSTITUTIONS),
    MAINCMD_ENTRY(cmd_kestraline_batch_substitutions_editinsert, CMD_KESTRALINE_BATCH_SUBSTITUTIONS_EDITINSERT),
    MAINCMD_ENTRY(cmd_kestraline_batch_substitutions_editdelete, CMD_KESTRALINE_BATCH_SUBSTITUTIONS_EDITDELETE),
    MAINCMD_ENTRY(cmd_kestraline_batch_substitutions_fileopen, CMD_KESTRALINE_BATCH_SUBSTITUTIONS_FILEOPEN),
    MAINCMD_ENTRY(cmd_kestraline_batch_substitutions_filesaveas, CMD_KESTRALINE_BATCH_SUBSTITUTIONS_FILESAVEAS),
    MAINCMD_ENTRY(cmd_kestraline_batch_substitutions_fileedit, CMD_KESTRALINE_BATCH_SUBSTITUTIONS_FILEEDIT),
    MAINCMD_ENTRY(cmd_kestraline_batch_substitutions_fileinsert, CMD_KESTRALINE_BATCH_SUBSTITUTIONS_FILEINSERT),

    // The conform pass's level query and preview switch.
    MAINCMD_ENTRY(cmd_kestraline_level, CMD_KESTRALINE_LEVEL),
    MAINCMD_ENTRY(cmd_kestraline_dialog_displaypreview, CMD_KESTRALINE_DIALOG_DISPLAYPREVIEW),

    // The cell chooser of drafting.
    MAINCMD_ENTRY(cmd_kestraline_choosecell, CMD_KESTRALINE_CHOOSECELL),

    // Selecting by the scan period.
    MAINCMD_ENTRY(cmd_kestraline_tools_selectinsideperiod, CMD_KESTRALINE_TOOLS_SELECTINSIDEPERIOD),
    MAINCMD_ENTRY(cmd_kestraline_tools_selectoutsideperiod, CMD_KESTRALINE_TOOLS_SELECTOUTSIDEPERIOD),

    // Dialogs that other words open too.
    MAINCMD_ENTRY(cmd_kestraline_dialog_login, CMD_KESTRALINE_DIALOG_LOGIN),
    MAINCMD_ENTRY(cmd_kestraline_dialog_report, CMD_KESTRALINE_DIALOG_REPORT),

    // Changing one's own password.
    MAINCMD_ENTRY(cmd_kestraline_dialog_changepassword, CMD_KESTRALINE_DIALOG_CHANGEPASSWORD),

    // Words whose work belongs to something this host does not have: one line says so.
    MAINCMD_ENTRY(cmd_kestraline_fte, CMD_KESTRALINE_FTE),
    MAINCMD_ENTRY(cmd_kestraline_ftedialog, CMD_KESTRALINE_FTEDIALOG),
    MAINCMD_ENTRY(cmd_kestraline_ftelist, CMD_KESTRALINE_FTELIST),
    MAINCMD_ENTRY(cmd_kestraline_ftemenu, CMD_KESTRALINE_FTEMENU),
    MAINCMD_ENTRY(cmd_kestraline_tools_reorderwindows, CMD_KESTRALINE_TOOLS_REORDERWINDOWS),
    MAINCMD_ENTRY(cmd_kestraline_element, CMD_KESTRALINE_ELEMENT),
};

}  // namespace

const std::vector<MainCommandHandler>& mainCommands_handlers() { return kHandlers; }

bool mainCommands_hasHandler(std::uint64_t number) {
    for (const MainCommandHandler& h : kHandlers)
        if (h.number == number) return true;
    return false;
}
