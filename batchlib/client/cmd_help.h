// The help printer of the commands: a table of help records, printed by
// option, category or as a whole.
#pragma once

// One help record.  A table ends at the first record whose option,
// categories and description are all null.  Record 0 holds the command's
// synopsis in its description; a category record has an empty option and
// the category's name in categories; an option record lists its names
// separated by '|' and its categories separated by ','.
struct cmdHelpEnt {
    const char *option;
    const char *categories;
    const char *summary;
    const char *description;
};

// Prints on standard error the help that word asks for: with a null word
// the synopsis of record 0; a category name, "description" or "all", or an
// option name.  1 when something was printed or nothing was asked; 0 after
// "-help: unknown option ..." for an unknown word, or with zjqerrno 55 when
// memory for the matching ran out.
int prtCmdHelp(const char *cmd, const char *word, const cmdHelpEnt *table);
