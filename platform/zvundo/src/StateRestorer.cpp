/*
 * Supplies the default restorer, which restores nothing and matches another one by dynamic class
 * alone.
 */
#include "zvundo/StateRestorer.h"

#include <typeinfo>
namespace zvundo {

StateRestorer::StateRestorer() = default;
StateRestorer::~StateRestorer() = default;

void StateRestorer::RestoreState() {}

bool StateRestorer::MergeIn(boost::intrusive_ptr<StateRestorer> other)
{
    // The null test must precede typeid, which dereferences the pointer.
    return other && typeid(*other) == typeid(*this);
}

} // namespace zvundo
