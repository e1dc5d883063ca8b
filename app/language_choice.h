// The user's choice of a language on the start page.
#pragma once

// Makes `index` the current language, tells the user when the installer has
// no texts in it (they stay English), and sets every text of the wizard
// again.
void change_language(int index);
