#pragma once
#include <QString>

#include <functional>
#include <vector>

namespace rv::showcase {

// One thing to look at: show() builds it with sample content and shows it without exec(); the
// widgets it creates live until the program ends.
struct Entry {
    QString name;
    QString description;
    std::function<void()> show;
};

std::vector<Entry> &Entries();

// Registers an entry from a file-level static: static Registrar r("frmCombo", "...", [] {...});
struct Registrar {
    Registrar(const char *name, const char *description, std::function<void()> show);
};

} // namespace rv::showcase
