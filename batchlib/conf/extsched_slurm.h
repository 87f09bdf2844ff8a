// The SLURM[...] section of an external scheduler option string: node
// counts, CPUs, memory and temporary space per node, a feature constraint,
// node lists to use or exclude, and contiguity.
#pragma once

// The parsed options; 0 means "not given".
struct slurmExtSchedOpt {
    int minNodes;      // nodes: the single value or the lower bound; -1 given empty
    int maxNodes;      // nodes: the upper bound of a range; -1 given empty
    int mincpus;       // -1 given empty
    int mem;           // -1 given empty
    int tmp;           // -1 given empty
    char *constraint;  // owned; EXTSCH_OPTION_DISABLE when given empty
    char *nodelist;    // owned; likewise
    char *exclude;     // owned; likewise
    int contiguous;    // 1 yes; -1 no or empty
};

// Finds and parses the SLURM section.  1 valid (the record, when given, is
// filled: earlier strings freed, new ones duplicated), 0 no SLURM section or
// a null string, or a negative code that slurmErrMsg explains.
int slurmSyntaxCheck(const char *options, slurmExtSchedOpt *record);

// The text of a code in a static buffer that the next call overwrites; an
// unknown code gives an empty text.
const char *slurmErrMsg(int code);

// Frees the three strings and the record; null is ignored.
void freeSlurmExtSchedOpt(slurmExtSchedOpt *record);
