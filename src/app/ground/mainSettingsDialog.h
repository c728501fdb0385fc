// The description of the settings record for the host's dialog manager, so that dialog items can
// be bound to its fields by access strings such as "gSettings.conform.iSortMatches",
// "gSettings.login.User" or "gSettings.draft.dropdown.lastChoices.iOptionsA[33]" (the 32
// remembered choices of menu n are entries n*32 to n*32+31).  Member names are those of the
// record (mainSettings.h); the saved part is described element by element from the settings
// file's layout, so a field added to the file is bindable at once.
//
// The descriptions belong to the dialog manager once given; this module keeps nothing.
#pragma once

// Type name under which gSettings is published.
constexpr const char* MAINSETTINGS_DIALOG_TYPE = "DICTIONARY_SETTINGS";

// Describes DICTIONARY_SETTINGS and every record inside it to the dialog manager.
// HOST_SUCCESS, or HOST_ERROR when the dialog manager refused a description.
int mainSettingsDialog_describeType();

// Describes the type and publishes gSettings under the name "gSettings".
int mainSettingsDialog_publish();
