/*
 * Constructors hand the owner or parent to Qt, which then deletes the container with it.
 */
#include "platform/vcl/Classes.h"

namespace vcl {

TDataModule::TDataModule(QObject* owner) : QObject(owner) {}
TDataModule::~TDataModule() = default;

TFrame::TFrame(QWidget* parent) : QWidget(parent) {}
TFrame::~TFrame() = default;

} // namespace vcl
