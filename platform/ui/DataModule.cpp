/*
 * Implements the data module's life cycle. It publishes the designer's position and size and the
 * two events, reads the class's resources and runs OnCreate once after construction, and runs
 * OnDestroy at most once before the owned components are destroyed, whether the module goes
 * through Free or straight through its destructor. Creating by metaclass checks the class, creates
 * the component, then runs AfterConstruction and frees the module again when that raises.
 */
#include "platform/ui/DataModule.h"

#include <cassert>

#include "platform/ui/Application.h"
#include "platform/component/ClassBuilder.h"
#include "platform/component/FormResource.h"

namespace platform {

const TClassInfo& TDataModule::StaticClass() {
  static const TClassInfo info = TClassBuilder<TDataModule>("TDataModule", TComponent::StaticClass())
                                     .Integer("Left", &TDataModule::Left, &TDataModule::SetLeft)
                                     .Integer("Top", &TDataModule::Top, &TDataModule::SetTop)
                                     .Integer("Width", &TDataModule::Width, &TDataModule::SetWidth)
                                     .Integer("Height", &TDataModule::Height, &TDataModule::SetHeight)
                                     .Event("OnCreate", &TDataModule::OnCreate)
                                     .Event("OnDestroy", &TDataModule::OnDestroy)
                                     .Build();
  return info;
}
PLATFORM_REGISTER_CLASS(TDataModule);

TDataModule::TDataModule(TComponent* owner) : TComponent(owner) {}

TDataModule::~TDataModule() {
  // Covers an owner that deletes the module directly; when Free already ran BeforeDestruction,
  // this call returns at once.
  BeforeDestruction();
  DestroyComponents();
}

void TDataModule::AfterConstruction() {
  assert(!created_);
  // created_ is set before the resources are read, so a module whose resource reading or OnCreate
  // raised still gets OnDestroy when CreateDataModule frees it.
  created_ = true;
  InitInheritedComponent(*this, TDataModule::StaticClass());
  OnCreate(this);
}

void TDataModule::BeforeDestruction() {
  // The flag makes the second call, from the destructor after Free, a no-op.
  if (destroyRun_) return;
  destroyRun_ = true;
  if (created_) {
    try {
      OnDestroy(this);
    } catch (...) {
      Application().HandleException(this);
    }
  }
  BeginDestroy();
}

void TDataModule::Free() {
  BeforeDestruction();
  delete this;
}

TDataModule* CreateDataModule(const TClassInfo& cls, TComponent* owner) {
  if (!cls.InheritsFrom(TDataModule::StaticClass()) || !cls.CanCreateComponent())
    throw EComponentError("Cannot create a data module of class " + cls.Name());
  TComponent* component = cls.CreateComponent(owner);
  // Guards against a class whose CreateComponent yields a component of another type; that
  // component is deleted directly because AfterConstruction never ran on it.
  auto* module = dynamic_cast<TDataModule*>(component);
  if (!module) {
    delete component;
    throw EComponentError("Cannot create a data module of class " + cls.Name());
  }
  try {
    module->AfterConstruction();
  } catch (...) {
    module->Free();
    throw;
  }
  return module;
}

}  // namespace platform
