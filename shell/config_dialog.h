// config_dialog.h — the configuration dialog (template 2003) over the application's settings, and
// the About box (template 235). The dialog edits the settings in memory and writes the registry
// only on OK.
#pragma once

#include "media/media_catalog.h"
#include "platform/win32/windows.h"

constexpr unsigned configDialogTemplate = configDialogId;
constexpr unsigned aboutBoxTemplate = aboutDialogId;

// The maker's page that "Visit..." opens.
extern const char* const makerWebAddress;

// The dialog procedures: the configuration dialog's forwards to the application object.
INT_PTR CALLBACK configDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK aboutBoxProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
