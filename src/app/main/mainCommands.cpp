/*
 * Builds one fixed table that ties each command number to the function that runs it, that
 * function's own name as text, and the rule for who may run it, and hands the table to the rest of
 * the program through two free functions. Each rule is a MainAccess constant made of a kind (Open,
 * LoggedIn or Held), a mask of USERS_RIGHT_ bits and an optional right name, and many entries
 * share one constant. mainCommands_handlers gives the whole table to callers that dispatch
 * commands or check access. mainCommands_hasHandler answers only whether a number appears in it.
 * Nothing here changes the table after it is built.
 */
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
#include "app/users/usersFile.h"
#include "app/watermark/certify.h"
#include "app/watermark/watermarkCmd.h"
#include "host/hostStatus.h"

// Stringizes the handler argument with #, so each entry's name is exactly the identifier written
// in the table and cannot drift from the function it points to. For example,
// MAINCMD_ENTRY(cmd_kestraline_unload, CMD_KESTRALINE_UNLOAD, kOpen) becomes
// MainCommandHandler{"cmd_kestraline_unload", cmd_kestraline_unload, CMD_KESTRALINE_UNLOAD,
// kOpen}. The four values fill MainCommandHandler's members in their declaration order, so
// reordering those members would pair values with the wrong fields or stop the table compiling.
// The handler argument must stay a plain identifier, since any expression passed would be
// stringized exactly as written.
#define MAINCMD_ENTRY(handler, number, access) MainCommandHandler{#handler, handler, number, access}

namespace {

// Who may run each command (the kinds are described in mainAccess.h).  Commands the program
// queues for itself whoever is logged in (the watermark states brought up to date when a file
// opens, invalidation unblocked at load, a document or file opened in its own program for
// reading: help, an exported configuration) are open; what they do changes no protected data.
constexpr MainAccess kOpen{MainAccessKind::Open, 0, nullptr};
// Any logged-in user, with no right bits asked for: the zero mask adds nothing beyond the LoggedIn
// kind itself. It is given to entries such as running a script or an external program, the toolbox
// dialog, loading disciplines, the drawing scale tools, reading and finding watermarks, starting a
// batch, selecting by scan period and changing one's own password. kOpen differs from it only in
// the kind, so moving an entry between the two decides whether a login is needed at all.
constexpr MainAccess kUser{MainAccessKind::LoggedIn, 0, nullptr};
// Held before a login: a workstation is configured, and the first user made, before anyone logs in.
constexpr MainAccess kConfigure{MainAccessKind::Held, USERS_RIGHT_CONFIGURE, nullptr};
// Shares the Held kind with kConfigure but asks for USERS_RIGHT_ADMINISTRATOR in place of
// USERS_RIGHT_CONFIGURE. It guards several kinds of work. It covers every standards and
// disciplines command except the standards dialog, listing and loading disciplines, and
// cmd_kestraline_tables. It also covers the User Manager buttons that create, save, delete, import
// or browse, the administration menu apart from its help items, and the server version upgrade
// that sits in the drafting group.
constexpr MainAccess kAdministrator{MainAccessKind::Held, USERS_RIGHT_ADMINISTRATOR, nullptr};
// Joins two bits under the Held kind and, unlike kAdministrator, carries the name "View User
// Manager". It is given to opening the User Manager and to the buttons there that only cancel,
// export or view: profile_cancel, profile_exportcsv, profile_exportpwl and profile_viewconfigfile.
// The buttons that save, delete, create or import use kAdministrator, so moving a button between
// the two changes who can press it.
constexpr MainAccess kUserManager{MainAccessKind::Held, USERS_RIGHT_ADMINISTRATOR | USERS_RIGHT_VIEW_USER_MANAGER,
                                  "View User Manager"};
// Reading feature tables out covers exporting them to CSV, loading or saving CSV settings, and the
// tables command itself. Importing is under kEditTables instead, so a user holding this bit alone
// can read tables out but not bring data into them.
constexpr MainAccess kViewTables{MainAccessKind::LoggedIn, USERS_RIGHT_VIEW_TABLES, nullptr};
// Only cmd_kestraline_file_importcsv uses this, the one text-file command that writes into the
// feature tables.
constexpr MainAccess kEditTables{MainAccessKind::LoggedIn, USERS_RIGHT_EDIT_TABLES, nullptr};
// Every drafting entry uses it: the draftcmd settings, the draft menu, the draft command and the
// cell chooser listed further down. The settings entries placed in the same group use kConfigure
// or kAdministrator, so a group heading in the table never decides the access.
constexpr MainAccess kDraft{MainAccessKind::LoggedIn, USERS_RIGHT_DRAFT, nullptr};
// Every step of the conform pass uses this except adding a feature, which takes kConformAdd. It
// also covers the conform dialog, the level query and the display preview switch, which sit in a
// later group of the table.
constexpr MainAccess kConform{MainAccessKind::LoggedIn, USERS_RIGHT_CONFORM, nullptr};
// Adding a feature during the pass needs Conform and the add-features right, which has no name of
// its own: missing it gives the message's general form.
constexpr MainAccess kConformAdd{MainAccessKind::LoggedIn, USERS_RIGHT_CONFORM | USERS_RIGHT_ADD_FEATURES, nullptr};
// This and the next two constants have the same LoggedIn kind and the same USERS_RIGHT_REPORTS
// mask and differ only in the name they carry. Whatever the check does with kind and bits, it
// therefore does the same for kReporting, kCreateReports and kDeleteReports, and only the name
// tells them apart. This one covers the report viewer, its select and export commands, the
// histogram and the SQL queries command.
constexpr MainAccess kReporting{MainAccessKind::LoggedIn, USERS_RIGHT_REPORTS, "Reporting"};
// Used for report jobs, their edit and file commands, every report prompt, the report dialog and
// the batch substitution commands. cmd_kestraline_batch_process itself takes kUser, so starting a
// batch needs only a login.
constexpr MainAccess kCreateReports{MainAccessKind::LoggedIn, USERS_RIGHT_REPORTS, "Create Reports"};
// Only cmd_kestraline_report_delete uses it.
constexpr MainAccess kDeleteReports{MainAccessKind::LoggedIn, USERS_RIGHT_REPORTS, "Delete Reports"};
// kCertify's two bits widened by USERS_RIGHT_REPORTS; only cmd_kestraline_report_certify uses it.
constexpr MainAccess kReportCertify{MainAccessKind::LoggedIn, USERS_RIGHT_REPORTS | USERS_RIGHT_CERTIFY | USERS_RIGHT_PLACE_MARKERS,
                                   nullptr};
// Used only by cmd_kestraline_watermark_sign; it joins the signing bit with the signature-marker
// bit that kSignatureMarkers asks for alone.
constexpr MainAccess kSign{MainAccessKind::LoggedIn, USERS_RIGHT_SIGN | USERS_RIGHT_PLACE_SIGNATURE_MARKERS, nullptr};
// Used for certifying and also for removing all watermarks, removing invalidation and blocking
// invalidation. Unblocking invalidation and updating all watermarks are kOpen, so those two run
// without these bits.
constexpr MainAccess kCertify{MainAccessKind::LoggedIn, USERS_RIGHT_CERTIFY | USERS_RIGHT_PLACE_MARKERS, nullptr};
// Placing a certify marker asks only for the marker bit and not USERS_RIGHT_CERTIFY, so a user can
// be allowed to place markers without being allowed to certify.
constexpr MainAccess kMarkers{MainAccessKind::LoggedIn, USERS_RIGHT_PLACE_MARKERS, nullptr};
// The signature counterpart of kMarkers: placing a signature marker asks for this one bit, while
// kSign adds USERS_RIGHT_SIGN to it.
constexpr MainAccess kSignatureMarkers{MainAccessKind::LoggedIn, USERS_RIGHT_PLACE_SIGNATURE_MARKERS, nullptr};

// Built during dynamic initialization, because a std::vector is not a constant expression here,
// and held in an unnamed namespace so only the two functions below reach it. Entries are grouped
// under headings, but the access changes from line to line within a group; the watermark group,
// for instance, mixes kSign, kCertify, kOpen, kUser, kMarkers and kSignatureMarkers.
// mainCommands_handlers hands the entries out in the order written here, and
// mainCommands_hasHandler searches them in that order. A number listed twice would stop that
// search at its first entry.
const std::vector<MainCommandHandler> kHandlers = {
    // The application itself.
    MAINCMD_ENTRY(cmd_kestraline_unload, CMD_KESTRALINE_UNLOAD, kOpen),
    MAINCMD_ENTRY(cmd_kestraline_setfencetoggle, CMD_KESTRALINE_SETFENCETOGGLE, kOpen),
    MAINCMD_ENTRY(cmd_kestraline_autostart, CMD_KESTRALINE_AUTOSTART, kOpen),
    MAINCMD_ENTRY(cmd_kestraline_dialog_toolbox, CMD_KESTRALINE_DIALOG_TOOLBOX, kUser),
    MAINCMD_ENTRY(cmd_kestraline_restart, CMD_KESTRALINE_RESTART, kOpen),
    MAINCMD_ENTRY(cmd_kestraline_clear_settings, CMD_KESTRALINE_CLEAR_SETTINGS, kConfigure),
    MAINCMD_ENTRY(cmd_kestraline_clear_cache, CMD_KESTRALINE_CLEAR_CACHE, kConfigure),

    // Starting programs and opening files.
    MAINCMD_ENTRY(cmd_kestraline_runscript, CMD_KESTRALINE_RUNSCRIPT, kUser),
    MAINCMD_ENTRY(cmd_kestraline_openfile, CMD_KESTRALINE_OPENFILE, kOpen),
    MAINCMD_ENTRY(cmd_kestraline_runexternal, CMD_KESTRALINE_RUNEXTERNAL, kUser),
    MAINCMD_ENTRY(cmd_kestraline_runfromcache, CMD_KESTRALINE_RUNFROMCACHE, kOpen),
    MAINCMD_ENTRY(cmd_kestraline_launch, CMD_KESTRALINE_LAUNCH, kUser),

    // Feature tables to and from text files.
    MAINCMD_ENTRY(cmd_kestraline_file, CMD_KESTRALINE_FILE, kOpen),
    MAINCMD_ENTRY(cmd_kestraline_file_exportcsv, CMD_KESTRALINE_FILE_EXPORTCSV, kViewTables),
    MAINCMD_ENTRY(cmd_kestraline_file_importcsv, CMD_KESTRALINE_FILE_IMPORTCSV, kEditTables),
    MAINCMD_ENTRY(cmd_kestraline_file_loadcsvsettings, CMD_KESTRALINE_FILE_LOADCSVSETTINGS, kViewTables),
    MAINCMD_ENTRY(cmd_kestraline_file_savecsvsettings, CMD_KESTRALINE_FILE_SAVECSVSETTINGS, kViewTables),

    // Standards and disciplines.
    MAINCMD_ENTRY(cmd_kestraline_standard_new, CMD_KESTRALINE_STANDARD_NEW, kAdministrator),
    MAINCMD_ENTRY(cmd_kestraline_standard_delete, CMD_KESTRALINE_STANDARD_DELETE, kAdministrator),
    MAINCMD_ENTRY(cmd_kestraline_standard_edit, CMD_KESTRALINE_STANDARD_EDIT, kAdministrator),
    MAINCMD_ENTRY(cmd_kestraline_standard_dialog, CMD_KESTRALINE_STANDARD_DIALOG, kOpen),
    MAINCMD_ENTRY(cmd_kestraline_standard_rename, CMD_KESTRALINE_STANDARD_RENAME, kAdministrator),
    MAINCMD_ENTRY(cmd_kestraline_standard_empty, CMD_KESTRALINE_STANDARD_EMPTY, kAdministrator),
    MAINCMD_ENTRY(cmd_kestraline_standard_update, CMD_KESTRALINE_STANDARD_UPDATE, kAdministrator),
    MAINCMD_ENTRY(cmd_kestraline_disciplines_edit_config, CMD_KESTRALINE_DISCIPLINES_EDIT_CONFIG, kAdministrator),
    MAINCMD_ENTRY(cmd_kestraline_disciplines_new, CMD_KESTRALINE_DISCIPLINES_NEW, kAdministrator),
    MAINCMD_ENTRY(cmd_kestraline_disciplines_copy, CMD_KESTRALINE_DISCIPLINES_COPY, kAdministrator),
    MAINCMD_ENTRY(cmd_kestraline_disciplines_rename, CMD_KESTRALINE_DISCIPLINES_RENAME, kAdministrator),
    MAINCMD_ENTRY(cmd_kestraline_disciplines_delete, CMD_KESTRALINE_DISCIPLINES_DELETE, kAdministrator),
    MAINCMD_ENTRY(cmd_kestraline_disciplines_import, CMD_KESTRALINE_DISCIPLINES_IMPORT, kAdministrator),
    MAINCMD_ENTRY(cmd_kestraline_disciplines_list, CMD_KESTRALINE_DISCIPLINES_LIST, kOpen),
    MAINCMD_ENTRY(cmd_kestraline_disciplines_load, CMD_KESTRALINE_DISCIPLINES_LOAD, kUser),
    MAINCMD_ENTRY(cmd_kestraline_disciplines_convert, CMD_KESTRALINE_DISCIPLINES_CONVERT, kAdministrator),
    MAINCMD_ENTRY(cmd_kestraline_tables, CMD_KESTRALINE_TABLES, kViewTables),

    // Logging in and out.
    MAINCMD_ENTRY(cmd_kestraline_database_connect, CMD_KESTRALINE_DATABASE_CONNECT, kOpen),
    MAINCMD_ENTRY(cmd_kestraline_database_disconnect, CMD_KESTRALINE_DATABASE_DISCONNECT, kOpen),
    MAINCMD_ENTRY(cmd_kestraline_database_autologin, CMD_KESTRALINE_DATABASE_AUTOLOGIN, kOpen),
    MAINCMD_ENTRY(cmd_kestraline_database_messages, CMD_KESTRALINE_DATABASE_MESSAGES, kUser),
    MAINCMD_ENTRY(cmd_kestraline_database_edit, CMD_KESTRALINE_DATABASE_EDIT, kConfigure),
    MAINCMD_ENTRY(cmd_kestraline_database_users, CMD_KESTRALINE_DATABASE_USERS, kUserManager),
    MAINCMD_ENTRY(cmd_kestraline_autologin, CMD_KESTRALINE_AUTOLOGIN, kOpen),

    // The User Manager's buttons.
    MAINCMD_ENTRY(cmd_kestraline_profile_newuser, CMD_KESTRALINE_PROFILE_NEWUSER, kAdministrator),
    MAINCMD_ENTRY(cmd_kestraline_profile_delete, CMD_KESTRALINE_PROFILE_DELETE, kAdministrator),
    MAINCMD_ENTRY(cmd_kestraline_profile_save, CMD_KESTRALINE_PROFILE_SAVE, kAdministrator),
    MAINCMD_ENTRY(cmd_kestraline_profile_cancel, CMD_KESTRALINE_PROFILE_CANCEL, kUserManager),
    MAINCMD_ENTRY(cmd_kestraline_profile_browsetables, CMD_KESTRALINE_PROFILE_BROWSETABLES, kAdministrator),
    MAINCMD_ENTRY(cmd_kestraline_profile_browsemarker, CMD_KESTRALINE_PROFILE_BROWSEMARKER, kAdministrator),
    MAINCMD_ENTRY(cmd_kestraline_profile_browsewatermark, CMD_KESTRALINE_PROFILE_BROWSEWATERMARK, kAdministrator),
    MAINCMD_ENTRY(cmd_kestraline_profile_editmenufile, CMD_KESTRALINE_PROFILE_EDITMENUFILE, kAdministrator),
    MAINCMD_ENTRY(cmd_kestraline_profile_certifybrowsecelllib, CMD_KESTRALINE_PROFILE_CERTIFYBROWSECELLLIB, kAdministrator),
    MAINCMD_ENTRY(cmd_kestraline_profile_sigbrowsecelllib, CMD_KESTRALINE_PROFILE_SIGBROWSECELLLIB, kAdministrator),
    MAINCMD_ENTRY(cmd_kestraline_profile_importcsv, CMD_KESTRALINE_PROFILE_IMPORTCSV, kAdministrator),
    MAINCMD_ENTRY(cmd_kestraline_profile_exportcsv, CMD_KESTRALINE_PROFILE_EXPORTCSV, kUserManager),
    MAINCMD_ENTRY(cmd_kestraline_profile_importpwl, CMD_KESTRALINE_PROFILE_IMPORTPWL, kAdministrator),
    MAINCMD_ENTRY(cmd_kestraline_profile_exportpwl, CMD_KESTRALINE_PROFILE_EXPORTPWL, kUserManager),
    MAINCMD_ENTRY(cmd_kestraline_profile_newgroup, CMD_KESTRALINE_PROFILE_NEWGROUP, kAdministrator),
    MAINCMD_ENTRY(cmd_kestraline_profile_viewconfigfile, CMD_KESTRALINE_PROFILE_VIEWCONFIGFILE, kUserManager),

    // Administration and help.
    MAINCMD_ENTRY(cmd_kestraline_administration, CMD_KESTRALINE_ADMINISTRATION, kAdministrator),
    MAINCMD_ENTRY(cmd_kestraline_administration_editdefaultsettings, CMD_KESTRALINE_ADMINISTRATION_EDITDEFAULTSETTINGS, kAdministrator),
    MAINCMD_ENTRY(cmd_kestraline_administration_editdefaultconfig, CMD_KESTRALINE_ADMINISTRATION_EDITDEFAULTCONFIG, kAdministrator),
    MAINCMD_ENTRY(cmd_kestraline_administration_viewcurrentsettings, CMD_KESTRALINE_ADMINISTRATION_VIEWCURRENTSETTINGS, kAdministrator),
    MAINCMD_ENTRY(cmd_kestraline_administration_viewcurrentconfig, CMD_KESTRALINE_ADMINISTRATION_VIEWCURRENTCONFIG, kAdministrator),
    MAINCMD_ENTRY(cmd_kestraline_administration_prompt_disablecreatenewdisciplinecfg, CMD_KESTRALINE_ADMINISTRATION_PROMPT_DISABLECREATENEWDISCIPLINECFG, kAdministrator),
    MAINCMD_ENTRY(cmd_kestraline_administration_help_about, CMD_KESTRALINE_ADMINISTRATION_HELP_ABOUT, kOpen),
    MAINCMD_ENTRY(cmd_kestraline_administration_help_manual, CMD_KESTRALINE_ADMINISTRATION_HELP_MANUAL, kOpen),
    MAINCMD_ENTRY(cmd_kestraline_administration_help_quick, CMD_KESTRALINE_ADMINISTRATION_HELP_QUICK, kOpen),
    MAINCMD_ENTRY(cmd_kestraline_administration_help_releasenotes, CMD_KESTRALINE_ADMINISTRATION_HELP_RELEASENOTES, kOpen),
    MAINCMD_ENTRY(cmd_kestraline_administration_help_website, CMD_KESTRALINE_ADMINISTRATION_HELP_WEBSITE, kOpen),
    MAINCMD_ENTRY(cmd_kestraline_administration_help_techsupport, CMD_KESTRALINE_ADMINISTRATION_HELP_TECHSUPPORT, kOpen),

    // Configuration and support.
    MAINCMD_ENTRY(cmd_kestraline_configuration_export, CMD_KESTRALINE_CONFIGURATION_EXPORT, kConfigure),
    MAINCMD_ENTRY(cmd_kestraline_configuration_show, CMD_KESTRALINE_CONFIGURATION_SHOW, kOpen),
    MAINCMD_ENTRY(cmd_kestraline_configuration_debug, CMD_KESTRALINE_CONFIGURATION_DEBUG, kConfigure),

    // Settings that drafting features establish before placement.
    MAINCMD_ENTRY(cmd_kestraline_draftcmd_annotationscale_set, CMD_KESTRALINE_DRAFTCMD_ANNOTATIONSCALE_SET, kDraft),
    MAINCMD_ENTRY(cmd_kestraline_draftcmd_annotationscale_default, CMD_KESTRALINE_DRAFTCMD_ANNOTATIONSCALE_DEFAULT, kDraft),
    MAINCMD_ENTRY(cmd_kestraline_draftcmd_dimension_extension_color, CMD_KESTRALINE_DRAFTCMD_DIMENSION_EXTENSION_COLOR, kDraft),
    MAINCMD_ENTRY(cmd_kestraline_draftcmd_dimension_level, CMD_KESTRALINE_DRAFTCMD_DIMENSION_LEVEL, kDraft),
    MAINCMD_ENTRY(cmd_kestraline_draftcmd_dimension_linestyle, CMD_KESTRALINE_DRAFTCMD_DIMENSION_LINESTYLE, kDraft),
    MAINCMD_ENTRY(cmd_kestraline_draftcmd_dimension_text_font, CMD_KESTRALINE_DRAFTCMD_DIMENSION_TEXT_FONT, kDraft),
    MAINCMD_ENTRY(cmd_kestraline_draftcmd_dimension_text_width, CMD_KESTRALINE_DRAFTCMD_DIMENSION_TEXT_WIDTH, kDraft),
    MAINCMD_ENTRY(cmd_kestraline_draftcmd_dimension_text_height, CMD_KESTRALINE_DRAFTCMD_DIMENSION_TEXT_HEIGHT, kDraft),
    MAINCMD_ENTRY(cmd_kestraline_draftcmd_dimension_text_color, CMD_KESTRALINE_DRAFTCMD_DIMENSION_TEXT_COLOR, kDraft),
    MAINCMD_ENTRY(cmd_kestraline_draftcmd_dimension_text_weight, CMD_KESTRALINE_DRAFTCMD_DIMENSION_TEXT_WEIGHT, kDraft),
    MAINCMD_ENTRY(cmd_kestraline_draftcmd_dimension_text_justification, CMD_KESTRALINE_DRAFTCMD_DIMENSION_TEXT_JUSTIFICATION, kDraft),
    MAINCMD_ENTRY(cmd_kestraline_draftcmd_dimension_terminator_arrow, CMD_KESTRALINE_DRAFTCMD_DIMENSION_TERMINATOR_ARROW, kDraft),
    MAINCMD_ENTRY(cmd_kestraline_draftcmd_dimension_terminator_stroke, CMD_KESTRALINE_DRAFTCMD_DIMENSION_TERMINATOR_STROKE, kDraft),
    MAINCMD_ENTRY(cmd_kestraline_draftcmd_dimension_terminator_origin, CMD_KESTRALINE_DRAFTCMD_DIMENSION_TERMINATOR_ORIGIN, kDraft),
    MAINCMD_ENTRY(cmd_kestraline_draftcmd_dimension_terminator_dot, CMD_KESTRALINE_DRAFTCMD_DIMENSION_TERMINATOR_DOT, kDraft),
    MAINCMD_ENTRY(cmd_kestraline_draftcmd_dimension_terminator_scale, CMD_KESTRALINE_DRAFTCMD_DIMENSION_TERMINATOR_SCALE, kDraft),
    MAINCMD_ENTRY(cmd_kestraline_draftcmd_dimension_terminator_color, CMD_KESTRALINE_DRAFTCMD_DIMENSION_TERMINATOR_COLOR, kDraft),
    MAINCMD_ENTRY(cmd_kestraline_draftcmd_angle_flip, CMD_KESTRALINE_DRAFTCMD_ANGLE_FLIP, kDraft),
    MAINCMD_ENTRY(cmd_kestraline_draftcmd_textnode_number, CMD_KESTRALINE_DRAFTCMD_TEXTNODE_NUMBER, kDraft),
    MAINCMD_ENTRY(cmd_kestraline_draftcmd_linestyle_scale, CMD_KESTRALINE_DRAFTCMD_LINESTYLE_SCALE, kDraft),
    MAINCMD_ENTRY(cmd_kestraline_draftcmd_linespacing_type, CMD_KESTRALINE_DRAFTCMD_LINESPACING_TYPE, kDraft),
    MAINCMD_ENTRY(cmd_kestraline_draftcmd_dimstyle_none, CMD_KESTRALINE_DRAFTCMD_DIMSTYLE_NONE, kDraft),
    MAINCMD_ENTRY(cmd_kestraline_draftcmd_textstyle_color, CMD_KESTRALINE_DRAFTCMD_TEXTSTYLE_COLOR, kDraft),
    MAINCMD_ENTRY(cmd_kestraline_draftcmd_predefinedtext_text, CMD_KESTRALINE_DRAFTCMD_PREDEFINEDTEXT_TEXT, kDraft),
    MAINCMD_ENTRY(cmd_kestraline_draftcmd_predefinedtext_note, CMD_KESTRALINE_DRAFTCMD_PREDEFINEDTEXT_NOTE, kDraft),
    MAINCMD_ENTRY(cmd_kestraline_draftcmd_font_active, CMD_KESTRALINE_DRAFTCMD_FONT_ACTIVE, kDraft),
    MAINCMD_ENTRY(cmd_kestraline_draftcmd_onreset, CMD_KESTRALINE_DRAFTCMD_ONRESET, kDraft),
    MAINCMD_ENTRY(cmd_kestraline_draftcmd_onresetcmd, CMD_KESTRALINE_DRAFTCMD_ONRESETCMD, kDraft),
    MAINCMD_ENTRY(cmd_kestraline_draftcmd_onresetrestart, CMD_KESTRALINE_DRAFTCMD_ONRESETRESTART, kDraft),
    MAINCMD_ENTRY(cmd_kestraline_draftcmd_postplace, CMD_KESTRALINE_DRAFTCMD_POSTPLACE, kDraft),
    MAINCMD_ENTRY(cmd_kestraline_draftcmd_postplacecmd, CMD_KESTRALINE_DRAFTCMD_POSTPLACECMD, kDraft),
    MAINCMD_ENTRY(cmd_kestraline_draftcmd_postplacerestart, CMD_KESTRALINE_DRAFTCMD_POSTPLACERESTART, kDraft),
    MAINCMD_ENTRY(cmd_kestraline_draftcmd_postplaceorresetcmd, CMD_KESTRALINE_DRAFTCMD_POSTPLACEORRESETCMD, kDraft),
    MAINCMD_ENTRY(cmd_kestraline_draftcmd_postplaceorresetrestart, CMD_KESTRALINE_DRAFTCMD_POSTPLACEORRESETRESTART, kDraft),
    MAINCMD_ENTRY(cmd_kestraline_draftcmd_placecell_interactive, CMD_KESTRALINE_DRAFTCMD_PLACECELL_INTERACTIVE, kDraft),
    MAINCMD_ENTRY(cmd_kestraline_draftcmd_placecell_origin, CMD_KESTRALINE_DRAFTCMD_PLACECELL_ORIGIN, kDraft),
    MAINCMD_ENTRY(cmd_kestraline_draftcmd_selectcell_regex, CMD_KESTRALINE_DRAFTCMD_SELECTCELL_REGEX, kDraft),
    MAINCMD_ENTRY(cmd_kestraline_draftcmd_selectcell_dialog, CMD_KESTRALINE_DRAFTCMD_SELECTCELL_DIALOG, kDraft),
    MAINCMD_ENTRY(cmd_kestraline_draftcmd_string_case, CMD_KESTRALINE_DRAFTCMD_STRING_CASE, kDraft),
    MAINCMD_ENTRY(cmd_kestraline_draftcmd_string_match, CMD_KESTRALINE_DRAFTCMD_STRING_MATCH, kDraft),
    MAINCMD_ENTRY(cmd_kestraline_draftcmd_string_offset, CMD_KESTRALINE_DRAFTCMD_STRING_OFFSET, kDraft),
    MAINCMD_ENTRY(cmd_kestraline_draftcmd_string_origin, CMD_KESTRALINE_DRAFTCMD_STRING_ORIGIN, kDraft),
    MAINCMD_ENTRY(cmd_kestraline_draftcmd_string_regex, CMD_KESTRALINE_DRAFTCMD_STRING_REGEX, kDraft),
    MAINCMD_ENTRY(cmd_kestraline_draftcmd_string_suggest, CMD_KESTRALINE_DRAFTCMD_STRING_SUGGEST, kDraft),
    MAINCMD_ENTRY(cmd_kestraline_draftcmd_placetext, CMD_KESTRALINE_DRAFTCMD_PLACETEXT, kDraft),
    MAINCMD_ENTRY(cmd_kestraline_draftmenu, CMD_KESTRALINE_DRAFTMENU, kDraft),
    MAINCMD_ENTRY(cmd_kestraline_draft, CMD_KESTRALINE_DRAFT, kDraft),
    MAINCMD_ENTRY(cmd_kestraline_settings_upgradeserverversion, CMD_KESTRALINE_SETTINGS_UPGRADESERVERVERSION, kAdministrator),
    MAINCMD_ENTRY(cmd_kestraline_settings_client, CMD_KESTRALINE_SETTINGS_CLIENT, kConfigure),
    MAINCMD_ENTRY(cmd_kestraline_settings_server, CMD_KESTRALINE_SETTINGS_SERVER, kConfigure),
    MAINCMD_ENTRY(cmd_kestraline_settings_browseclient, CMD_KESTRALINE_SETTINGS_BROWSECLIENT, kConfigure),
    MAINCMD_ENTRY(cmd_kestraline_settings_browseserver, CMD_KESTRALINE_SETTINGS_BROWSESERVER, kConfigure),
    MAINCMD_ENTRY(cmd_kestraline_settings_clientcfg, CMD_KESTRALINE_SETTINGS_CLIENTCFG, kConfigure),
    MAINCMD_ENTRY(cmd_kestraline_settings_edit_client, CMD_KESTRALINE_SETTINGS_EDIT_CLIENT, kConfigure),
    MAINCMD_ENTRY(cmd_kestraline_settings_upgradeclientversion, CMD_KESTRALINE_SETTINGS_UPGRADECLIENTVERSION, kConfigure),

    // The drawing scale.
    MAINCMD_ENTRY(cmd_kestraline_settings_drawingscale, CMD_KESTRALINE_SETTINGS_DRAWINGSCALE, kUser),
    MAINCMD_ENTRY(cmd_kestraline_tools_drawingscale_savescale, CMD_KESTRALINE_TOOLS_DRAWINGSCALE_SAVESCALE, kUser),
    MAINCMD_ENTRY(cmd_kestraline_tools_drawingscale_deletescale, CMD_KESTRALINE_TOOLS_DRAWINGSCALE_DELETESCALE, kUser),
    MAINCMD_ENTRY(cmd_kestraline_tools_drawingscale_savemultiscale, CMD_KESTRALINE_TOOLS_DRAWINGSCALE_SAVEMULTISCALE, kUser),
    MAINCMD_ENTRY(cmd_kestraline_tools_drawingscale_deletemultiscale, CMD_KESTRALINE_TOOLS_DRAWINGSCALE_DELETEMULTISCALE, kUser),
    MAINCMD_ENTRY(cmd_kestraline_tools_drawingscale_fromdgn, CMD_KESTRALINE_TOOLS_DRAWINGSCALE_FROMDGN, kUser),
    MAINCMD_ENTRY(cmd_kestraline_tools_drawingscale_fromanns, CMD_KESTRALINE_TOOLS_DRAWINGSCALE_FROMANNS, kUser),
    MAINCMD_ENTRY(cmd_kestraline_tools_drawingscale_fromref, CMD_KESTRALINE_TOOLS_DRAWINGSCALE_FROMREF, kUser),
    MAINCMD_ENTRY(cmd_kestraline_tools_drawingscale_fromcell, CMD_KESTRALINE_TOOLS_DRAWINGSCALE_FROMCELL, kUser),
    MAINCMD_ENTRY(cmd_kestraline_tools_drawingscale_multifromdgn, CMD_KESTRALINE_TOOLS_DRAWINGSCALE_MULTIFROMDGN, kUser),
    MAINCMD_ENTRY(cmd_kestraline_tools_drawingscale_multifromref, CMD_KESTRALINE_TOOLS_DRAWINGSCALE_MULTIFROMREF, kUser),
    MAINCMD_ENTRY(cmd_kestraline_tools_drawingscale_multifromcell, CMD_KESTRALINE_TOOLS_DRAWINGSCALE_MULTIFROMCELL, kUser),
    MAINCMD_ENTRY(cmd_kestraline_tools_drawingscale_expanddown, CMD_KESTRALINE_TOOLS_DRAWINGSCALE_EXPANDDOWN, kUser),
    MAINCMD_ENTRY(cmd_kestraline_tools_drawingscale_shrinkup, CMD_KESTRALINE_TOOLS_DRAWINGSCALE_SHRINKUP, kUser),

    // The conform pass.
    MAINCMD_ENTRY(cmd_kestraline_conform_start, CMD_KESTRALINE_CONFORM_START, kConform),
    MAINCMD_ENTRY(cmd_kestraline_conform_next, CMD_KESTRALINE_CONFORM_NEXT, kConform),
    MAINCMD_ENTRY(cmd_kestraline_conform_ignore, CMD_KESTRALINE_CONFORM_IGNORE, kConform),
    MAINCMD_ENTRY(cmd_kestraline_conform_ignoreall, CMD_KESTRALINE_CONFORM_IGNOREALL, kConform),
    MAINCMD_ENTRY(cmd_kestraline_conform_change, CMD_KESTRALINE_CONFORM_CHANGE, kConform),
    MAINCMD_ENTRY(cmd_kestraline_conform_changeall, CMD_KESTRALINE_CONFORM_CHANGEALL, kConform),
    MAINCMD_ENTRY(cmd_kestraline_conform_add, CMD_KESTRALINE_CONFORM_ADD, kConformAdd),
    MAINCMD_ENTRY(cmd_kestraline_conform_match, CMD_KESTRALINE_CONFORM_MATCH, kConform),
    MAINCMD_ENTRY(cmd_kestraline_conform_single, CMD_KESTRALINE_CONFORM_SINGLE, kConform),
    MAINCMD_ENTRY(cmd_kestraline_conform_batch, CMD_KESTRALINE_CONFORM_BATCH, kConform),
    MAINCMD_ENTRY(cmd_kestraline_conform_delete, CMD_KESTRALINE_CONFORM_DELETE, kConform),
    MAINCMD_ENTRY(cmd_kestraline_conform_deleteall, CMD_KESTRALINE_CONFORM_DELETEALL, kConform),
    MAINCMD_ENTRY(cmd_kestraline_conform_levels, CMD_KESTRALINE_CONFORM_LEVELS, kConform),
    MAINCMD_ENTRY(cmd_kestraline_conform_scanarea, CMD_KESTRALINE_CONFORM_SCANAREA, kConform),
    MAINCMD_ENTRY(cmd_kestraline_conform_drop, CMD_KESTRALINE_CONFORM_DROP, kConform),
    MAINCMD_ENTRY(cmd_kestraline_conform_dropall, CMD_KESTRALINE_CONFORM_DROPALL, kConform),
    MAINCMD_ENTRY(cmd_kestraline_conform_zoom, CMD_KESTRALINE_CONFORM_ZOOM, kConform),
    MAINCMD_ENTRY(cmd_kestraline_conform_findborder, CMD_KESTRALINE_CONFORM_FINDBORDER, kConform),
    MAINCMD_ENTRY(cmd_kestraline_conform_showdiffs, CMD_KESTRALINE_CONFORM_SHOWDIFFS, kConform),
    MAINCMD_ENTRY(cmd_kestraline_conform_checkcolourtable, CMD_KESTRALINE_CONFORM_CHECKCOLOURTABLE, kConform),
    MAINCMD_ENTRY(cmd_kestraline_conform_mldimrepair, CMD_KESTRALINE_CONFORM_MLDIMREPAIR, kConform),
    MAINCMD_ENTRY(cmd_kestraline_conform_autofixtagvalues, CMD_KESTRALINE_CONFORM_AUTOFIXTAGVALUES, kConform),
    MAINCMD_ENTRY(cmd_kestraline_conform_select, CMD_KESTRALINE_CONFORM_SELECT, kConform),
    MAINCMD_ENTRY(cmd_kestraline_conform_selectall, CMD_KESTRALINE_CONFORM_SELECTALL, kConform),
    MAINCMD_ENTRY(cmd_kestraline_conform_prompt_cellsettings, CMD_KESTRALINE_CONFORM_PROMPT_CELLSETTINGS, kConform),
    MAINCMD_ENTRY(cmd_kestraline_conform_prompt_colourtable, CMD_KESTRALINE_CONFORM_PROMPT_COLOURTABLE, kConform),
    MAINCMD_ENTRY(cmd_kestraline_conform_prompt_duplicatecells, CMD_KESTRALINE_CONFORM_PROMPT_DUPLICATECELLS, kConform),
    MAINCMD_ENTRY(cmd_kestraline_conform_prompt_dropcell, CMD_KESTRALINE_CONFORM_PROMPT_DROPCELL, kConform),
    MAINCMD_ENTRY(cmd_kestraline_dialog_conform, CMD_KESTRALINE_DIALOG_CONFORM, kConform),
    // The report viewer and the workbook export.
    MAINCMD_ENTRY(cmd_kestraline_viewreport, CMD_KESTRALINE_VIEWREPORT, kReporting),
    MAINCMD_ENTRY(cmd_kestraline_report_edit_selectall, CMD_KESTRALINE_REPORT_EDIT_SELECTALL, kReporting),
    MAINCMD_ENTRY(cmd_kestraline_report_edit_selectnone, CMD_KESTRALINE_REPORT_EDIT_SELECTNONE, kReporting),
    MAINCMD_ENTRY(cmd_kestraline_report_edit_selectinvert, CMD_KESTRALINE_REPORT_EDIT_SELECTINVERT, kReporting),
    MAINCMD_ENTRY(cmd_kestraline_report_file_exporttoxls, CMD_KESTRALINE_REPORT_FILE_EXPORTTOXLS, kReporting),
    MAINCMD_ENTRY(cmd_kestraline_histogram, CMD_KESTRALINE_HISTOGRAM, kReporting),
    // Watermarks.
    MAINCMD_ENTRY(cmd_kestraline_watermark_sign, CMD_KESTRALINE_WATERMARK_SIGN, kSign),
    MAINCMD_ENTRY(cmd_kestraline_watermark_certify, CMD_KESTRALINE_WATERMARK_CERTIFY, kCertify),
    MAINCMD_ENTRY(cmd_kestraline_watermark_updateall, CMD_KESTRALINE_WATERMARK_UPDATEALL, kOpen),
    MAINCMD_ENTRY(cmd_kestraline_watermark_readwatermark, CMD_KESTRALINE_WATERMARK_READWATERMARK, kUser),
    MAINCMD_ENTRY(cmd_kestraline_watermark_findfirst, CMD_KESTRALINE_WATERMARK_FINDFIRST, kUser),
    MAINCMD_ENTRY(cmd_kestraline_watermark_findnext, CMD_KESTRALINE_WATERMARK_FINDNEXT, kUser),
    MAINCMD_ENTRY(cmd_kestraline_watermark_showchanges, CMD_KESTRALINE_WATERMARK_SHOWCHANGES, kUser),
    MAINCMD_ENTRY(cmd_kestraline_watermark_viewflags, CMD_KESTRALINE_WATERMARK_VIEWFLAGS, kUser),
    MAINCMD_ENTRY(cmd_kestraline_watermark_removeall, CMD_KESTRALINE_WATERMARK_REMOVEALL, kCertify),
    MAINCMD_ENTRY(cmd_kestraline_watermark_removeinvalidation, CMD_KESTRALINE_WATERMARK_REMOVEINVALIDATION, kCertify),
    MAINCMD_ENTRY(cmd_kestraline_watermark_blockinvalidation, CMD_KESTRALINE_WATERMARK_BLOCKINVALIDATION, kCertify),
    MAINCMD_ENTRY(cmd_kestraline_watermark_unblockinvalidation, CMD_KESTRALINE_WATERMARK_UNBLOCKINVALIDATION, kOpen),
    MAINCMD_ENTRY(cmd_kestraline_watermark_placecertifymarker, CMD_KESTRALINE_WATERMARK_PLACECERTIFYMARKER, kMarkers),
    MAINCMD_ENTRY(cmd_kestraline_watermark_placesignaturemarker, CMD_KESTRALINE_WATERMARK_PLACESIGNATUREMARKER, kSignatureMarkers),
    MAINCMD_ENTRY(cmd_kestraline_tools_findvalidwatermarks, CMD_KESTRALINE_TOOLS_FINDVALIDWATERMARKS, kUser),
    MAINCMD_ENTRY(cmd_kestraline_tools_verifywatermark, CMD_KESTRALINE_TOOLS_VERIFYWATERMARK, kUser),
    MAINCMD_ENTRY(cmd_kestraline_dialog_watermarking, CMD_KESTRALINE_DIALOG_WATERMARKING, kUser),

    // Report jobs and the batch processor.
    MAINCMD_ENTRY(cmd_kestraline_report, CMD_KESTRALINE_REPORT, kCreateReports),
    MAINCMD_ENTRY(cmd_kestraline_report_generate, CMD_KESTRALINE_REPORT_GENERATE, kCreateReports),
    MAINCMD_ENTRY(cmd_kestraline_report_certify, CMD_KESTRALINE_REPORT_CERTIFY, kReportCertify),
    MAINCMD_ENTRY(cmd_kestraline_report_delete, CMD_KESTRALINE_REPORT_DELETE, kDeleteReports),
    MAINCMD_ENTRY(cmd_kestraline_report_edit_options, CMD_KESTRALINE_REPORT_EDIT_OPTIONS, kCreateReports),
    MAINCMD_ENTRY(cmd_kestraline_report_edit_remove, CMD_KESTRALINE_REPORT_EDIT_REMOVE, kCreateReports),
    MAINCMD_ENTRY(cmd_kestraline_report_edit_removerefs, CMD_KESTRALINE_REPORT_EDIT_REMOVEREFS, kCreateReports),
    MAINCMD_ENTRY(cmd_kestraline_report_edit_setlevels, CMD_KESTRALINE_REPORT_EDIT_SETLEVELS, kCreateReports),
    MAINCMD_ENTRY(cmd_kestraline_report_file_addactivemodel, CMD_KESTRALINE_REPORT_FILE_ADDACTIVEMODEL, kCreateReports),
    MAINCMD_ENTRY(cmd_kestraline_report_file_explore, CMD_KESTRALINE_REPORT_FILE_EXPLORE, kCreateReports),
    MAINCMD_ENTRY(cmd_kestraline_report_file_findrefs, CMD_KESTRALINE_REPORT_FILE_FINDREFS, kCreateReports),
    MAINCMD_ENTRY(cmd_kestraline_report_file_open, CMD_KESTRALINE_REPORT_FILE_OPEN, kCreateReports),
    MAINCMD_ENTRY(cmd_kestraline_report_file_openselecteddgn, CMD_KESTRALINE_REPORT_FILE_OPENSELECTEDDGN, kCreateReports),
    MAINCMD_ENTRY(cmd_kestraline_report_file_saveas, CMD_KESTRALINE_REPORT_FILE_SAVEAS, kCreateReports),
    MAINCMD_ENTRY(cmd_kestraline_report_file_selectdgns, CMD_KESTRALINE_REPORT_FILE_SELECTDGNS, kCreateReports),
    MAINCMD_ENTRY(cmd_kestraline_report_file_sqlqueries, CMD_KESTRALINE_REPORT_FILE_SQLQUERIES, kReporting),
    MAINCMD_ENTRY(cmd_kestraline_report_prompt_continue, CMD_KESTRALINE_REPORT_PROMPT_CONTINUE, kCreateReports),
    MAINCMD_ENTRY(cmd_kestraline_report_prompt_differingfeaturetables, CMD_KESTRALINE_REPORT_PROMPT_DIFFERINGFEATURETABLES, kCreateReports),
    MAINCMD_ENTRY(cmd_kestraline_report_prompt_differingrefnestlevel, CMD_KESTRALINE_REPORT_PROMPT_DIFFERINGREFNESTLEVEL, kCreateReports),
    MAINCMD_ENTRY(cmd_kestraline_report_prompt_differingwmsettings, CMD_KESTRALINE_REPORT_PROMPT_DIFFERINGWMSETTINGS, kCreateReports),
    MAINCMD_ENTRY(cmd_kestraline_report_prompt_georeferences, CMD_KESTRALINE_REPORT_PROMPT_GEOREFERENCES, kCreateReports),
    MAINCMD_ENTRY(cmd_kestraline_report_prompt_maxloggable, CMD_KESTRALINE_REPORT_PROMPT_MAXLOGGABLE, kCreateReports),
    MAINCMD_ENTRY(cmd_kestraline_report_prompt_multimarkers, CMD_KESTRALINE_REPORT_PROMPT_MULTIMARKERS, kCreateReports),
    MAINCMD_ENTRY(cmd_kestraline_report_prompt_multiwms, CMD_KESTRALINE_REPORT_PROMPT_MULTIWMS, kCreateReports),
    MAINCMD_ENTRY(cmd_kestraline_report_prompt_overwritereport, CMD_KESTRALINE_REPORT_PROMPT_OVERWRITEREPORT, kCreateReports),
    MAINCMD_ENTRY(cmd_kestraline_report_prompt_overwritewms, CMD_KESTRALINE_REPORT_PROMPT_OVERWRITEWMS, kCreateReports),
    MAINCMD_ENTRY(cmd_kestraline_report_prompt_reflimitexceeded, CMD_KESTRALINE_REPORT_PROMPT_REFLIMITEXCEEDED, kCreateReports),
    MAINCMD_ENTRY(cmd_kestraline_report_prompt_scanperioddefined, CMD_KESTRALINE_REPORT_PROMPT_SCANPERIODDEFINED, kCreateReports),
    MAINCMD_ENTRY(cmd_kestraline_batch_process, CMD_KESTRALINE_BATCH_PROCESS, kUser),
    MAINCMD_ENTRY(cmd_kestraline_batch_browsefile, CMD_KESTRALINE_BATCH_BROWSEFILE, kCreateReports),
    MAINCMD_ENTRY(cmd_kestraline_batch_definesubstitutions, CMD_KESTRALINE_BATCH_DEFINESUBSTITUTIONS, kCreateReports),
    MAINCMD_ENTRY(cmd_kestraline_batch_substitutions_editinsert, CMD_KESTRALINE_BATCH_SUBSTITUTIONS_EDITINSERT, kCreateReports),
    MAINCMD_ENTRY(cmd_kestraline_batch_substitutions_editdelete, CMD_KESTRALINE_BATCH_SUBSTITUTIONS_EDITDELETE, kCreateReports),
    MAINCMD_ENTRY(cmd_kestraline_batch_substitutions_fileopen, CMD_KESTRALINE_BATCH_SUBSTITUTIONS_FILEOPEN, kCreateReports),
    MAINCMD_ENTRY(cmd_kestraline_batch_substitutions_filesaveas, CMD_KESTRALINE_BATCH_SUBSTITUTIONS_FILESAVEAS, kCreateReports),
    MAINCMD_ENTRY(cmd_kestraline_batch_substitutions_fileedit, CMD_KESTRALINE_BATCH_SUBSTITUTIONS_FILEEDIT, kCreateReports),
    MAINCMD_ENTRY(cmd_kestraline_batch_substitutions_fileinsert, CMD_KESTRALINE_BATCH_SUBSTITUTIONS_FILEINSERT, kCreateReports),

    // The conform pass's level query and preview switch.
    MAINCMD_ENTRY(cmd_kestraline_level, CMD_KESTRALINE_LEVEL, kConform),
    MAINCMD_ENTRY(cmd_kestraline_dialog_displaypreview, CMD_KESTRALINE_DIALOG_DISPLAYPREVIEW, kConform),

    // The cell chooser of drafting.
    MAINCMD_ENTRY(cmd_kestraline_choosecell, CMD_KESTRALINE_CHOOSECELL, kDraft),

    // Selecting by the scan period.
    MAINCMD_ENTRY(cmd_kestraline_tools_selectinsideperiod, CMD_KESTRALINE_TOOLS_SELECTINSIDEPERIOD, kUser),
    MAINCMD_ENTRY(cmd_kestraline_tools_selectoutsideperiod, CMD_KESTRALINE_TOOLS_SELECTOUTSIDEPERIOD, kUser),

    // Dialogs that other words open too.
    MAINCMD_ENTRY(cmd_kestraline_dialog_login, CMD_KESTRALINE_DIALOG_LOGIN, kOpen),
    MAINCMD_ENTRY(cmd_kestraline_dialog_report, CMD_KESTRALINE_DIALOG_REPORT, kCreateReports),

    // Changing one's own password.
    MAINCMD_ENTRY(cmd_kestraline_dialog_changepassword, CMD_KESTRALINE_DIALOG_CHANGEPASSWORD, kUser),

    // Words whose work belongs to something this host does not have: one line says so.
    MAINCMD_ENTRY(cmd_kestraline_fte, CMD_KESTRALINE_FTE, kOpen),
    MAINCMD_ENTRY(cmd_kestraline_ftedialog, CMD_KESTRALINE_FTEDIALOG, kOpen),
    MAINCMD_ENTRY(cmd_kestraline_ftelist, CMD_KESTRALINE_FTELIST, kOpen),
    MAINCMD_ENTRY(cmd_kestraline_ftemenu, CMD_KESTRALINE_FTEMENU, kOpen),
    MAINCMD_ENTRY(cmd_kestraline_tools_reorderwindows, CMD_KESTRALINE_TOOLS_REORDERWINDOWS, kOpen),
    MAINCMD_ENTRY(cmd_kestraline_element, CMD_KESTRALINE_ELEMENT, kOpen),
};

}  // namespace

// Returns a reference to the table itself, so callers see the entries in the order written above
// and nothing is built per call. Because kHandlers has static storage, the reference stays valid
// for the program's life. The table holds its entries only once this file's static initialization
// has run, which a caller in another file's static initialization must keep in mind.
const std::vector<MainCommandHandler>& mainCommands_handlers() { return kHandlers; }

// Answers only whether some entry carries this number and never looks at that entry's access rule.
// It returns true for CMD_KESTRALINE_CONFORM_ADD even for a user who lacks kConformAdd's bits, so
// whether the user may run the command is a separate check. The search is a linear scan from the
// top of the table, so its cost grows with the number of entries.
bool mainCommands_hasHandler(std::uint64_t number) {
    // Each entry is bound by const reference, so the scan copies no MainCommandHandler, and the
    // loop returns at the first entry whose number matches.
    for (const MainCommandHandler& h : kHandlers)
        if (h.number == number) return true;
    // Reached only after every entry was compared and none matched, for example with a number that
    // no CMD_ constant in the table holds. An empty table would end here at once.
    return false;
}
