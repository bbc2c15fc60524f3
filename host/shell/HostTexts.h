// The host's own texts in the user's language, and the platform's texts
// a user meets (platform/core/UserTexts.h): SetHostLanguage installs the
// host's table as their translator.
//
// As in the module, the texts are written once per language: the host's
// table holds each text in simplified Chinese and in English, found by its
// English wording (the key). The language is the user's: the client
// configuration's user-interface code page (CorvaneC.ini [CodePage]
// UICodePage) 437 means English, anything else (936, none) simplified
// Chinese. Chinese texts are kept as UTF-8 and handed out in the process
// code page, as every host text is.
//
// A "%s" in a text stands for the next argument, in order.
//
// HostMessageDlg is MessageDlg with the dialog's caption and buttons in
// the host's language.
#pragma once

#include <initializer_list>

#include "platform/core/AnsiString.h"
#include "platform/ui/Dialogs.h"

namespace host {

enum class THostLanguage { ChineseSimplified, English };

THostLanguage HostLanguage();
void SetHostLanguage(THostLanguage language);
// The language the client installation names (see above).
THostLanguage ConfiguredHostLanguage();

// The text of key (its English wording) in the host's language; the key
// itself for a key the table lacks (asserted: every key is in the table).
platform::AnsiString HostText(const char* key);
platform::AnsiString HostText(const char* key, std::initializer_list<platform::AnsiString> args);

platform::TModalResult HostMessageDlg(const platform::AnsiString& text, platform::TMsgDlgType type,
                                      platform::TMsgDlgButtons buttons);

}  // namespace host
