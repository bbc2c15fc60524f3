// Two programs on the numbered document program of the test demo server
// (program code DOC01: header DOCTH keyed by its number TH001, rows DOCTD
// keyed by TH001 and the serial TD002, the status in TH005, the sign-off
// status in TH006):
//
// - TfrmDoc01 with TdmDoc01: the document on the master/detail form. The
//   first header page holds the number, the date and the amount, the
//   second the note; the body grid shows serial, item and quantity.
// - TfrmDoc01Single with TdmDoc01Single: the same header pages on the
//   single-table form (the rows the server nests into each header are not
//   shown nor changed).
//
// Numbered switches on the server's numbering of TH001 for every new
// document, as a numbering program does in its defaults.
#pragma once

#include "forms/DoubleCF.h"

namespace doc01 {

class TdmDoc01 : public kv::TdmDouble {
  PLATFORM_CLASS(TdmDoc01)

 public:
  explicit TdmDoc01(platform::TComponent* owner) : TdmDouble(owner) {}

  bool Numbered = false;
  // The sign-off status of a new document (TH006), when not empty.
  platform::AnsiString NewSignOffStatus;

  void InitNewRecord() override;
  // The base module's open, then the labels of the header fields.
  void cdsMainAfterOpen(platform::TDataSet* dataSet);
};

class TdmDoc01Single : public kv::TdmSingle {
  PLATFORM_CLASS(TdmDoc01Single)

 public:
  explicit TdmDoc01Single(platform::TComponent* owner) : TdmSingle(owner) {}

  bool Numbered = false;

  void InitNewRecord() override;
  void cdsMainAfterOpen(platform::TDataSet* dataSet);
};

class TfrmDoc01 : public kv::TfrmDouble {
  PLATFORM_CLASS(TfrmDoc01)

 public:
  explicit TfrmDoc01(platform::TComponent* owner) : TfrmDouble(owner) {}

  TdmDoc01* DocModule() const;
  const platform::TClassInfo* DataModuleClass() const override;
  void FormCreate(platform::TObject* sender) override;
};

class TfrmDoc01Single : public kv::TfrmSingle {
  PLATFORM_CLASS(TfrmDoc01Single)

 public:
  explicit TfrmDoc01Single(platform::TComponent* owner) : TfrmSingle(owner) {}

  TdmDoc01Single* DocModule() const;
  const platform::TClassInfo* DataModuleClass() const override;
  void FormCreate(platform::TObject* sender) override;
};

}  // namespace doc01
