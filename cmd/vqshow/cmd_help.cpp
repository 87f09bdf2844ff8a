// vqshow's help table and the usage exit.
#include "cmd/vqshow/cmd_help.h"

#include <cstdio>
#include <cstdlib>

// Builds an option row from one summary, used once as it stands and once with a line end as the
// full text. The line end is joined on by literal concatenation, so summary must be a string
// literal, not a variable. VQ_OPT("-d", "filter", "Shows finished jobs.") yields the fields "-d",
// "filter", "Shows finished jobs." and "Shows finished jobs.\n".
#define VQ_OPT(names, cats, summary) \
    { names, cats, summary, summary "\n" }

// The kind of a row shows in its first fields. The opening row has null names and carries the
// usage text, rows with an empty name describe a category or the command itself, and the others
// are options. The all-null row ends the table and must stay last; the opening row differs from it
// only by its text. A '|' separates alternative spellings, as in "-h|-help", and a comma separates
// categories, as in "filter,format". The usage text is not derived from the rows, so a new option
// has to be entered in both places.
const cmdHelpEnt vqshowHelpTable[] = {
    {nullptr, nullptr, nullptr,
     "Usage: vqshow [-h | -V] [-a | -d | -p | -r | -s] [-A] [-aff] [-aps] [-cname] [-data] "
     "[-env | -script] [-fwd] [-gpu] [-hms] [-hostfile] [-ignorebadjobid] [-json] [-k8s] "
     "[-l | -UF | -w | -W | -WL | -WF | -WP] [-mr] [-noheader] [-o \"format\"] "
     "[-p0 | -p1 | -p2 | -p3] [-pe | -pi | -pei] [-plan] [-prio] [-psum] [-R] [-ruv] "
     "[-rusage \"resource_list\"] [-S word] [-sprun] [-sum] [-x] [-X] [-app profile] "
     "[-G user_group] [-g job_group] [-J job_name] [-Jd description] [-Lp license_project] "
     "[-m host_list] [-N host | model | cpu_factor] [-P project] [-q queue] "
     "[-sla service_class] [-U reservation] [-u user | all] "
     "[job_ID | \"job_ID[index_list]\" ...]\n"},
    {"", "description", nullptr,
     "Shows information about the jobs of the cluster: by default the caller's unfinished "
     "jobs, one line each.\n"},
    {"", "filter", nullptr, "Options that choose which jobs are shown.\n"},
    {"", "format", nullptr, "Options that choose how the jobs are shown.\n"},
    VQ_OPT("-a", "filter", "Shows jobs in all states, finished jobs included."),
    VQ_OPT("-d", "filter", "Shows finished jobs."),
    VQ_OPT("-p", "filter", "Shows pending jobs with their pending reasons."),
    VQ_OPT("-p0|-p1|-p2|-p3", "filter,format",
           "Shows pending jobs with pending reasons at the given level of detail."),
    VQ_OPT("-pe", "filter", "Shows eligible pending jobs."),
    VQ_OPT("-pi", "filter", "Shows ineligible pending jobs."),
    VQ_OPT("-pei", "filter,format", "Shows pending jobs as eligible and ineligible lists."),
    VQ_OPT("-r", "filter", "Shows running jobs."),
    VQ_OPT("-s", "filter", "Shows suspended jobs with their suspending reasons."),
    VQ_OPT("-x", "filter", "Shows jobs with exceptions."),
    VQ_OPT("-fwd", "filter", "Shows jobs forwarded to a remote cluster."),
    VQ_OPT("-k8s", "filter", "Shows the unfinished Kubernetes jobs."),
    VQ_OPT("-mr", "filter,format", "Shows MapReduce jobs with their progress."),
    VQ_OPT("-sprun", "filter,format", "Shows Spoolrun jobs with their task summary."),
    VQ_OPT("-plan", "filter", "Shows jobs that have an allocation plan."),
    VQ_OPT("-ignorebadjobid", "filter", "Ignores job IDs that match no job."),
    VQ_OPT("-rusage", "filter", "Shows jobs whose resource usage satisfies the resource list."),
    VQ_OPT("-app", "filter", "Shows jobs of the application profile."),
    VQ_OPT("-G", "filter", "Shows jobs of the users of the user group."),
    VQ_OPT("-g", "filter", "Shows jobs of the job group."),
    VQ_OPT("-J", "filter", "Shows jobs with the job name."),
    VQ_OPT("-Jd", "filter", "Shows jobs with the job description."),
    VQ_OPT("-Lp", "filter", "Shows jobs of the license project."),
    VQ_OPT("-m", "filter", "Shows jobs dispatched to the hosts, host groups or cluster."),
    VQ_OPT("-P", "filter", "Shows jobs of the project."),
    VQ_OPT("-q", "filter", "Shows jobs of the queue."),
    VQ_OPT("-sla", "filter", "Shows jobs of the service class."),
    VQ_OPT("-U", "filter", "Shows jobs of the advance reservation."),
    VQ_OPT("-u", "filter", "Shows jobs of the user, or of all users with all."),
    VQ_OPT("-l", "format", "Shows each job as a long record."),
    VQ_OPT("-UF", "format", "Shows each job as a long record without line breaks."),
    VQ_OPT("-w", "format", "Shows the job list in wide format, nothing truncated."),
    VQ_OPT("-W", "format", "Shows the job list with its times and projects in wide format."),
    VQ_OPT("-WL", "format", "Shows the estimated remaining run time of running jobs."),
    VQ_OPT("-WF", "format", "Shows the estimated finish time of running jobs."),
    VQ_OPT("-WP", "format", "Shows the completion percentage of running jobs."),
    VQ_OPT("-A", "format", "Shows a summary of each job array."),
    VQ_OPT("-aff", "format", "Shows the affinity resources of jobs, with -l or -UF."),
    VQ_OPT("-aps", "format", "Shows the absolute priority of pending jobs."),
    VQ_OPT("-prio", "format", "Shows the priority factors of pending jobs."),
    VQ_OPT("-cname", "format", "Shows cluster names with the jobs."),
    VQ_OPT("-data", "format", "Shows the data requirements of jobs."),
    VQ_OPT("-env", "format", "Shows the environment of a job."),
    VQ_OPT("-script", "format", "Shows the script of a job."),
    VQ_OPT("-gpu", "format", "Shows the GPU resources of jobs, with -l or -UF."),
    VQ_OPT("-hms", "format", "Shows times as hh:mm:ss in custom columns."),
    VQ_OPT("-hostfile", "format", "Shows the user host file of jobs, with -l or -UF."),
    VQ_OPT("-json", "format", "Shows the custom columns as a JSON document."),
    VQ_OPT("-noheader", "format", "Leaves the column headings out."),
    VQ_OPT("-o", "format", "Shows the custom columns of the format."),
    VQ_OPT("-psum", "format", "Shows a summary of the pending reasons."),
    VQ_OPT("-sum", "format", "Shows a summary of the job slots in each state."),
    VQ_OPT("-R", "format", "Shows the jobs of job arrays."),
    VQ_OPT("-S", "format", "Shows the jobs as the scheduler sees them."),
    VQ_OPT("-ruv", "format", "Shows the job as key:value records, with -l and a job ID."),
    VQ_OPT("-debugvtg", "format", "Shows the requests and replies of the analytics service."),
    VQ_OPT("-N", "format",
           "Shows run times normalised by the CPU factor of the host, model "
           "or factor."),
    VQ_OPT("-X", "format", "Shows hosts one by one instead of condensed host groups."),
    VQ_OPT("-V", "format", "Prints the product banner and exits."),
    VQ_OPT("-h|-help", "format", "Prints the help of the command, a category or an option."),
    {nullptr, nullptr, nullptr, nullptr},
};

// Shows the help for a wrong call and does not return, so callers need no code after it. A null
// cmd is replaced by an empty string in the fallback line. For "vqshow" that line begins "vqshow
// -h[elp] [all] [description]", which names the topics that can be asked for.
void usageExit(const char *cmd) {
    // A result of 0 from prtCmdHelp brings out the short line on standard error, and any other
    // result adds nothing to what that call did.
    if (prtCmdHelp(cmd, nullptr, vqshowHelpTable) == 0)
        std::fprintf(stderr, "%s %s\n", cmd != nullptr ? cmd : "",
                     "-h[elp] [all] [description] [category_name ...] [-option_name ...]");
    // std::exit flushes the open output streams and runs the registered exit handlers, so help
    // text still held in a buffer is not lost. The status 255 is the largest one that fits into
    // eight bits and differs from the 0 of a successful run.
    std::exit(255);
}
