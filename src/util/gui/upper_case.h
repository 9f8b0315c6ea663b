// Picture "@!": letters turned to upper case as they are typed or pasted, by
// the same rule the tables store names with (util::upper), so that what a
// field shows is what is stored and sought.
#pragma once

#include <QString>

class QLineEdit;

namespace tavlex::gui {

// The text with every letter upper case, as util::upper gives it.
QString upper_text(const QString& text);
// Upper-cases the field's text as it is typed, keeping the cursor in place.
void upper_as_typed(QLineEdit* field);

}  // namespace tavlex::gui
