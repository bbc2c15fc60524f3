// TDataModule: a non-visual container of components (data sets, data
// sources, connections) described by a form resource, like a form without
// a window.
//
// Life: create one with CreateDataModule<T>(owner), which constructs it,
// reads the form resources of its class chain below TDataModule
// (InitInheritedComponent, FormResource.h) and runs OnCreate. OnDestroy
// runs once, in BeforeDestruction: Free() calls it before deleting, and
// the destructor calls it when nobody did. A descendant whose OnDestroy
// handler uses members of its own calls BeforeDestruction() first in its
// destructor, so that the handler runs while those members still exist
// (an owner that deletes its components deletes the data module without
// Free).
//
// Published: OnCreate, OnDestroy, and the designer's position and size
// (Left, Top, Width, Height), kept for the resources and unused.
#pragma once

#include <memory>
#include <type_traits>

#include "platform/component/ClassInfo.h"
#include "platform/component/Component.h"
#include "platform/component/Event.h"

namespace platform {

class TDataModule : public TComponent {
  PLATFORM_CLASS(TDataModule)

 public:
  explicit TDataModule(TComponent* owner);
  ~TDataModule() override;

  // Reads the resources and runs OnCreate; CreateDataModule calls it once
  // the data module is fully constructed. Raises what the resource reader
  // or the handler raises.
  void AfterConstruction();
  // Runs OnDestroy (once; an exception from it goes to the application's
  // exception handler) and enters csDestroying.
  void BeforeDestruction();
  // Runs BeforeDestruction and deletes the data module.
  void Free();
  bool Created() const { return created_; }

  int Left() const { return left_; }
  void SetLeft(int v) { ChangeProperty(left_, v, "Left"); }
  int Top() const { return top_; }
  void SetTop(int v) { ChangeProperty(top_, v, "Top"); }
  int Width() const { return width_; }
  void SetWidth(int v) { ChangeProperty(width_, v, "Width"); }
  int Height() const { return height_; }
  void SetHeight(int v) { ChangeProperty(height_, v, "Height"); }

  TNotifyEvent OnCreate;
  TNotifyEvent OnDestroy;

 private:
  bool created_ = false;
  bool destroyRun_ = false;
  int left_ = 0;
  int top_ = 0;
  int width_ = 0;
  int height_ = 0;
};

// Constructs a data module of class T, reads its resources and runs
// OnCreate. When that raises, the data module is freed and the exception
// passes on.
template <typename T>
T* CreateDataModule(TComponent* owner) {
  static_assert(std::is_base_of_v<TDataModule, T>);
  std::unique_ptr<T> module(new T(owner));
  try {
    module->AfterConstruction();
  } catch (...) {
    module.release()->Free();
    throw;
  }
  return module.release();
}

// The same for a class known by its metaclass (a descendant of
// TDataModule that can be created from a resource). Raises EComponentError
// for any other class.
TDataModule* CreateDataModule(const TClassInfo& cls, TComponent* owner);

}  // namespace platform
