#pragma once
#include <QString>

#include <functional>

class QWidget;

namespace rv::showcase {

// One entry opens one window with sample content, shown without a modal loop, and returns it.
using Opener = std::function<QWidget *()>;

// Registers an entry; each area's file adds its own from a static initialiser.
bool add(const QString &name, Opener open);

} // namespace rv::showcase
