/*
 * Saves and restores grid column layouts as sections of an INI-style file, one entry per field
 * holding its index, display width and, for numeric fields, its display format. SaveGridView and
 * LoadGridView find the folder through GridViewDataPath and build the file name with LayoutFile.
 * They then pass the file to WriteGridView or ReadGridView. Both of those address the data set
 * through GridViewSection, so a write and a later read meet in the same section. TakeItem splits a
 * stored value back into its pieces.
 */
#include "datamodules/GridView.h"

#include <cerrno>

#include "kernel/CorvaneINI.h"
#include "platform/core/Exceptions.h"
#include "platform/core/FloatFormat.h"
#include "platform/core/IniFile.h"
#include "platform/core/Paths.h"
#include "platform/core/StringList.h"
#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/data/FieldTypes.h"
#include "platform/data/NumericField.h"

namespace kv {

using platform::AnsiString;

namespace {

// The text before the first ";" (all of it without one); text keeps the rest.
AnsiString TakeItem(AnsiString& text) {
  // Pos is 1-based and gives 0 when there is no ";". For example, "3;120;#,##0.00" yields "3" and
  // leaves "120;#,##0.00", so after two calls the rest is the whole format, even when the format
  // holds ";".
  const std::size_t at = text.Pos(";");
  if (!at) {
    AnsiString item = text;
    text = AnsiString();
    return item;
  }
  AnsiString item = text.SubString(1, at - 1);
  text = text.Mid(at + 1);
  return item;
}

AnsiString LayoutFile(const AnsiString& folder, const AnsiString& layoutName) { return folder + layoutName + ".ugs"; }

}  // namespace

AnsiString GridViewDataPath() {
  TCorvaneIniC client;
  AnsiString path;
  if (!client.IniFileName.IsEmpty())
    path = platform::Trim(platform::TIniFile(client.IniFileName).ReadString("Client Components", "GridViewDataPath", ""));
  if (path.IsEmpty()) {
    // Without a client folder the layouts would land in the working folder.
    if (client.ClientPath.IsEmpty()) return AnsiString();
    path = client.ClientPath + "c_Data\\";
  }
  // The trailing delimiter lets callers append a user folder or a file name directly.
  return platform::IncludeTrailingPathDelimiter(path);
}

AnsiString GridViewSection(const platform::TDataSet& dataSet, int index) {
  const AnsiString name = dataSet.Name();
  // Pos gives 0 when absent. For example, "cdsBody2" with index 1 gives "cdsBody2_1", while
  // "cdsHead", or any name with index -1, keeps the plain name.
  if (index >= 0 && platform::UpperCase(name).Pos("CDSBODY")) return name + "_" + platform::IntToStr(index);
  return name;
}

void WriteGridView(const AnsiString& fileName, const platform::TDataSet& dataSet, int index) {
  platform::TIniFile file(fileName);
  const AnsiString section = GridViewSection(dataSet, index);
  // Erasing first drops entries of fields the data set no longer has, so the section mirrors the
  // current field list only.
  file.EraseSection(section);
  for (int i = 0; i < dataSet.FieldCount(); ++i) {
    const platform::TField* field = dataSet.Fields(i);
    AnsiString value = platform::IntToStr(field->Index()) + ";" + platform::IntToStr(field->DisplayWidth());
    if (platform::kNumericTypes.Contains(field->DataType())) {
      const auto* numeric = dynamic_cast<const platform::TNumericField*>(field);
      // A field of a numeric type that is not a TNumericField still gets a third, empty piece, so
      // every numeric entry has the same shape.
      value += ";" + (numeric ? numeric->DisplayFormat() : AnsiString());
    }
    file.WriteString(section, field->FieldName(), value);
  }
}

void ReadGridView(const AnsiString& fileName, platform::TDataSet& dataSet, int index) {
  platform::TStringList entries;
  platform::TIniFile(fileName).ReadSectionValues(GridViewSection(dataSet, index), entries);
  for (int i = 0; i < entries.Count(); ++i) {
    AnsiString rest = entries.ValueFromIndex(i);
    // An entry with nothing after "=" carries no layout and is passed over before any field
    // lookup.
    if (rest.IsEmpty()) continue;
    platform::TField* field = dataSet.FindField(entries.Names(i));
    if (!field) continue;
    int position = 0, width = 0;
    if (!platform::TryStrToInt(TakeItem(rest), position)) continue;
    if (!platform::TryStrToInt(TakeItem(rest), width)) continue;
    field->SetDisplayWidth(width);
    // A blank remainder leaves the field's current format, so a stored empty format never wipes
    // one set in code.
    if (auto* numeric = dynamic_cast<platform::TNumericField*>(field);
        numeric && platform::kNumericTypes.Contains(field->DataType()) && !platform::Trim(rest).IsEmpty())
      numeric->SetDisplayFormat(rest);
    // A position outside the field list moves nothing.
    if (position >= 0 && position < dataSet.FieldCount()) field->SetIndex(position);
  }
}

void SaveGridView(const AnsiString& userFolder, const AnsiString& layoutName, const platform::TDataSet& dataSet,
                  int index) {
  // A data set without a name would have no usable section, so nothing is written.
  if (dataSet.Name().IsEmpty()) return;
  const AnsiString root = GridViewDataPath();
  if (root.IsEmpty()) return;
  // The user's layouts live in a subfolder of the layout folder named by userFolder; with no user
  // folder, the shared folder is used.
  const AnsiString folder = userFolder.IsEmpty() ? root : root + userFolder + "\\";
  if (!platform::ForceDirectories(folder))
    throw platform::EInOutError("The folder " + folder + " for the grid layouts cannot be created.", errno);
  WriteGridView(LayoutFile(folder, layoutName), dataSet, index);
}

void LoadGridView(const AnsiString& userFolder, const AnsiString& layoutName, platform::TDataSet& dataSet, int index) {
  if (dataSet.Name().IsEmpty()) return;
  const AnsiString root = GridViewDataPath();
  if (root.IsEmpty()) return;
  const AnsiString own = LayoutFile(userFolder.IsEmpty() ? root : root + userFolder + "\\", layoutName);
  // With no user folder both candidates name the same shared file; a missing shared file simply
  // leaves the data set unchanged.
  ReadGridView(platform::FileExists(own) ? own : LayoutFile(root, layoutName), dataSet, index);
}

}  // namespace kv
