/*
 * Holds the host's texts as English and Chinese pairs in one table keyed by the English text, and
 * looks them up by a linear strcmp scan. The result is the English text or the converted Chinese
 * one, depending on a process-wide language setting. SetHostLanguage also sends the platform's own
 * user texts through the same lookup. HostMessageDlg builds a platform message dialog, then
 * replaces its caption and button labels with translations wherever their English text is in the
 * table.
 */
#include "host/shell/HostTexts.h"

#include <cassert>
#include <cstring>
#include <string>

#include "platform/core/IniFile.h"
#include "platform/core/Installation.h"
#include "platform/core/Paths.h"
#include "platform/core/UserTexts.h"
#include "platform/component/ComponentPtr.h"
#include "platform/ui/StdCtrls.h"

namespace host {

using platform::AnsiString;

namespace {

// Chinese is a char8_t UTF-8 literal; at lookup it is reinterpreted as char and converted with
// FromUtf8.
struct TText {
  const char* English;  // also the key
  const char8_t* Chinese;
};

// Every text the host shows of its own.
constexpr TText kTexts[] = {
    // the login
    {"HaldenWorkCenter - Log in", u8"HaldenWorkCenter - 登录"},
    {"User code", u8"用户代号"},
    {"Company", u8"公司"},
    {"Password", u8"密码"},
    {"Enter your user code and the company code.", u8"请输入用户代号和公司代号。"},
    {"The application server cannot be reached: %s", u8"无法连接应用服务器：%s"},
    {"The user code or the password is not correct.", u8"用户代号或密码不正确。"},
    {"The user %s may not use the company %s (or there is no such company).",
     u8"用户 %s 不能使用公司 %s（或没有这个公司）。"},
    // the menu
    {"Programs", u8"程序"},
    {"Open", u8"打开"},
    {"New", u8"新增"},
    {"Log out", u8"注销"},
    {"You have no programs to run in this company.", u8"您在这个公司没有可以运行的程序。"},
    {"Opening %s ...", u8"正在打开 %s ..."},
    {"%s is starting.", u8"%s 正在启动。"},
    {"%s is open.", u8"%s 已打开。"},
    {"%s is hidden.", u8"%s 已隐藏。"},
    {"%s is closing.", u8"%s 正在关闭。"},
    {"%s was closed.", u8"%s 已关闭。"},
    {"Open now: %s", u8"已打开：%s"},
    {"Exported files", u8"导出文件"},
    {"Voucher pictures are made only in the folder %s.", u8"凭证图片只能生成在文件夹 %s 中。"},
    {"Voucher pictures are made at 10 to 300 dpi.", u8"凭证图片的分辨率须在 10 到 300 dpi 之间。"},
    {"Sign-off inbox", u8"签核待办"},
    // the sign-off inbox
    {"Confirm the document", u8"审核"},
    {"Cancel the confirmation", u8"取消审核"},
    {"Void", u8"作废"},
    {"Restore", u8"取消作废"},
    {"Normal", u8"一般"},
    {"Urgent", u8"急件"},
    {"Approved", u8"核准"},
    {"Rejected", u8"驳回"},
    {"Prior page", u8"上一页"},
    {"Next page", u8"下一页"},
    {"Full size", u8"原图"},
    {"Opinion", u8"意见"},
    {"Approve", u8"核准"},
    {"Reject", u8"驳回"},
    {"Job", u8"单号"},
    {"Program", u8"程序"},
    {"Document", u8"单据"},
    {"Change", u8"变更"},
    {"Urgency", u8"急件"},
    {"Sender", u8"送签人"},
    {"Sent at", u8"送签时间"},
    {"Step", u8"关"},
    {"Recipient", u8"收件者"},
    {"Decision", u8"签核状态"},
    {"Decided at", u8"签核时间"},
    {"The sign-off jobs cannot be read: %s", u8"无法读取签核待办：%s"},
    {"No sign-off job is waiting for you.", u8"没有等待您签核的表单。"},
    {"%s jobs wait for your decision, oldest first", u8"共 %s 张表单等待您签核，最早的在前"},
    {"The sign-off job %s cannot be read: %s", u8"无法读取签核表单 %s：%s"},
    {"%s %s: %s, sent by %s at %s (%s)", u8"%s %s：%s，由 %s 于 %s 送签（%s）"},
    {"The job carries no voucher picture.", u8"此表单没有凭证图片。"},
    {"The picture cannot be shown.", u8"无法显示图片。"},
    {"Page %s of %s", u8"第 %s 页，共 %s 页"},
    {"The decision was not taken: %s", u8"签核未完成：%s"},
    {"Job %s (%s) approved.", u8"表单 %s（%s）已核准。"},
    {"Job %s (%s) rejected.", u8"表单 %s（%s）已驳回。"},
    {"The sign-off inbox cannot be opened: %s", u8"无法打开签核待办：%s"},
    // the exported files
    {"Download", u8"下载"},
    {"Refresh", u8"刷新"},
    {"Close", u8"关闭"},
    {"There are no exported files yet.", u8"还没有导出的文件。"},
    {"%s files, newest first", u8"共 %s 个文件，最新的在前"},
    {"File", u8"文件"},
    {"Size", u8"大小"},
    {"Saved at", u8"保存时间"},
    // starting programs
    {"Log in before you open a program.", u8"请先登录，再打开程序。"},
    {"Your program rights could not be read: %s", u8"无法读取您的程序权限：%s"},
    {"You have no right to run the program %s.", u8"您没有运行程序 %s 的权限。"},
    {"The program file of %s (%s) is not installed in the program folders.",
     u8"程序 %s 的程序文件（%s）没有安装在程序文件夹中。"},
    {"The program %s could not be loaded. %s", u8"无法加载程序 %s。%s"},
    {"The program %s could not create its controller: %s", u8"程序 %s 无法建立其控制器：%s"},
    {"The program %s could not create its controller.", u8"程序 %s 无法建立其控制器。"},
    {"The program %s did not give a controller.", u8"程序 %s 没有提供控制器。"},
    {"The program %s could not be started.", u8"程序 %s 无法启动。"},
    {"The program %s could not be started: %s", u8"程序 %s 无法启动：%s"},
    {"The program %s was stopped.", u8"程序 %s 已被中止。"},
    {"The program %s stopped with an error: %s", u8"程序 %s 因错误而中止：%s"},
    {"The program %s stopped with an error.", u8"程序 %s 因错误而中止。"},
    // the service windows
    {"Look up", u8"查询"},
    {"Find", u8"查找"},
    {"OK", u8"确定"},
    {"Cancel", u8"取消"},
    {"There are no rows to choose from.", u8"没有可以选择的资料。"},
    {"No row has a code or name containing \"%s\".", u8"没有编号或名称包含“%s”的资料。"},
    {"Only the first %s rows are shown; type more to narrow the list.", u8"只显示前 %s 笔；请输入更多文字缩小范围。"},
    {"%s row.", u8"%s 笔。"},
    {"%s rows.", u8"%s 笔。"},
    {"%s marked (Space marks).", u8"已标记 %s 笔（空格键标记）。"},
    {"There is no row to pick.", u8"没有可以选取的资料。"},
    {"Common phrases", u8"常用语"},
    {"Characters", u8"特殊字符"},
    {"Calculator", u8"计算器"},
    {"Date", u8"日期"},
    {"Year/Month/Day", u8"年/月/日"},
    {"The document %s cannot be opened: the file does not exist.", u8"无法打开文件 %s：文件不存在。"},
    {"Only web addresses (http or https) can be opened: %s", u8"只能打开网址（http 或 https）：%s"},
    {"%s is not available in this installation.", u8"本系统不提供%s。"},
    {"Printing", u8"打印"},
    {"No application server is connected.", u8"没有连接应用服务器。"},
    {"The program %s has no documents to print.", u8"程序 %s 没有可打印的单据。"},
    {"The program %s has no voucher format.", u8"程序 %s 没有凭证格式。"},
    {"The voucher format %s cannot be used: line %s: %s", u8"凭证格式 %s 无法使用：第 %s 行：%s"},
    {"The document to print is not named by its keys.", u8"要打印的单据没有给出完整的键值。"},
    {"The document %s to print was not found.", u8"找不到要打印的单据 %s。"},
    {"The document cannot be printed: %s", u8"单据无法打印：%s"},
    {"Making voucher images", u8"制作凭证影像"},
    {"Sending internal messages", u8"发送内部消息"},
    {"No help is installed for this program (topic %s).", u8"本程序没有安装说明（主题 %s）。"},
    // the host's dialogs
    {"Error", u8"错误"},
    {"Information", u8"信息"},
    {"Warning", u8"警告"},
    {"Confirm", u8"确认"},
    {"Yes", u8"是"},
    {"No", u8"否"},
    // the platform's refusals of typed values
    {platform::usertext::kInvalidInput, u8"输入值 '%s' 不适用于字段 '%s'"},
    {platform::usertext::kTextTooLong, u8"字段 '%s' 的文字超过其可容纳的 %s 个字节"},
    {platform::usertext::kValueRequired, u8"字段 '%s' 必须有值"},
};

// A function-local static that defaults to Chinese until SetHostLanguage changes it; reads and
// writes are not synchronized.
THostLanguage& Current() {
  static THostLanguage language = THostLanguage::ChineseSimplified;
  return language;
}

}  // namespace

THostLanguage HostLanguage() { return Current(); }

// The translator captures nothing and calls HostText on each lookup, so a later language change
// also reaches the platform's texts.
void SetHostLanguage(THostLanguage language) {
  Current() = language;
  // The platform's own texts follow the host's language.
  platform::SetUserTextTranslator([](const char* key) { return HostText(key); });
}

// Chooses English only when the client ini's UICodePage, after trimming, is exactly "437". Any
// other value, a missing key or no client ini gives Chinese.
THostLanguage ConfiguredHostLanguage() {
  const AnsiString file = platform::ClientIniFileName();
  if (file.IsEmpty()) return THostLanguage::ChineseSimplified;
  platform::TIniFile ini(file);
  return platform::Trim(ini.ReadString("CodePage", "UICodePage", "")) == "437" ? THostLanguage::English
                                                                               : THostLanguage::ChineseSimplified;
}

// The first entry with an equal key wins. An unknown key fails the assert in debug builds;
// otherwise the key itself is returned untranslated. The key must not be null, because strcmp
// reads it.
AnsiString HostText(const char* key) {
  for (const TText& text : kTexts) {
    if (std::strcmp(text.English, key) != 0) continue;
    if (Current() == THostLanguage::English) return AnsiString(text.English);
    return AnsiString::FromUtf8(reinterpret_cast<const char*>(text.Chinese));
  }
  assert(!"a host text missing from the table");
  return AnsiString(key);
}

// The pattern is translated before platform::FillIn inserts args, so the arguments themselves stay
// as given.
AnsiString HostText(const char* key, std::initializer_list<AnsiString> args) {
  return platform::FillIn(HostText(key), args);
}

platform::TModalResult HostMessageDlg(const AnsiString& text, platform::TMsgDlgType type,
                                      platform::TMsgDlgButtons buttons) {
  // The dialog is freed by the FreeDialog guard when this function leaves, whether ShowModal
  // returns or throws.
  platform::TComponentPtr<platform::TMessageForm> dialog(platform::CreateMessageDialog(text, type, buttons));
  struct FreeDialog {
    platform::TComponentPtr<platform::TMessageForm>& dialog;
    ~FreeDialog() {
      if (dialog) dialog->Free();
    }
  } freeDialog{dialog};
  // Only captions and labels found in the table are passed to HostText, so a text outside the
  // table stays as it is instead of failing HostText's assert.
  auto known = [](const std::string& english) {
    for (const TText& t : kTexts)
      if (english == t.English) return true;
    return false;
  };
  // The platform's English caption for the dialog type, such as the one for mtError, is the lookup
  // key.
  const std::string caption = platform::MsgDlgTypeCaption(type);
  if (known(caption)) dialog->SetCaption(HostText(caption.c_str()));
  for (platform::TButton* button : dialog->Buttons()) {
    // A button label is compared in its raw bytes against the English keys.
    const std::string label = button->Caption().Bytes();
    if (known(label)) button->SetCaption(HostText(label.c_str()));
  }
  // Returns the dialog's modal result; the dialog is freed afterwards by freeDialog.
  return dialog->ShowModal();
}

}  // namespace host
