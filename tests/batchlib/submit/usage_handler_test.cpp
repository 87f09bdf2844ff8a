// Tests of the submission commands' usage printer (run in child processes,
// since it ends its process) and of the submission command's help table.
#include "batchlib/submit/usage_handler.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "baselib/cluster/hxd_exchange.h"
#include "batchlib/records/submit_job_req.h"
#include "batchlib/transport/batch_params.h"
#include "batchlib/transport/exc_handlers.h"
#include "batchlib/transport/init.h"
#include "tests/fakes/child_process.h"
#include "tests/fakes/home_cluster.h"

namespace {

// A run of this test program with ZQV_TEST_SUBMIT_USAGE set prints the
// usage for that options word before any test runs (the submit usage
// depends on the program's own name, which only a new program can change).
class SubmitUsageProbe : public testing::Environment {
  public:
    void SetUp() override {
        if (const char *options = std::getenv("ZQV_TEST_SUBMIT_USAGE"))
            prtSubmitUsage(std::atoi(options), nullptr);
    }
};
[[maybe_unused]] testing::Environment *const submitUsageProbe =
    testing::AddGlobalTestEnvironment(new SubmitUsageProbe);

struct UsageRun {
    std::string err;
    int status = -1;
};

// prtSubmitUsage(options, null) in a forked child with the mode word set;
// with largeCluster the local cluster is "home" and ZQV_QKW names that
// extra-large cluster.
UsageRun runUsage(int options, int mode, const char *largeCluster = nullptr) {
    UsageRun run;
    int fds[2];
    if (pipe(fds) != 0)
        return run;
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], 2);
        close(fds[0]);
        close(fds[1]);
        zjqMode = mode;
        std::unique_ptr<HomeCluster> home;
        if (largeCluster != nullptr) {
            home = std::make_unique<HomeCluster>();
            // The cluster name is kept once known; the cluster's files go now,
            // since the printer ends the process before their owner could
            // remove them.
            qwz_getclustername();
            std::filesystem::remove_all(std::getenv("ZQV_ENVDIR"));
            batchParams[BT_ZQV_QKW].value = strdup(largeCluster);
        }
        prtSubmitUsage(options, nullptr);
        _exit(3);  // not reached: the printer ends the process
    }
    close(fds[1]);
    char buf[4096];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) run.err.append(buf, n);
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

const char kRestartUsage[] =
    "Usage: vqrevive [-h] [-V] [-x] [-f] [-N | -Ne] [-B] [-q \"queue_name...\"] \n"
    "\t\t[-R res_req [-R res_req ...]]\n"
    "\t\t[-m \"host_name[+[pref_level]] | host_group[+[pref_level] ...\"]\n"
    "\t\t[-w 'dependency_expression' [-ti]] [-b begin_time] [-t term_time]\n"
    "\t\t[-wa job_warning_action] [-wt job_action_warning_time]\n"
    "\t\t[-c [hour:]minute[/host_name|/host_model]]\n"
    "\t\t[-F file_limit] [-D data_limit]\n"
    "\t\t[-C core_limit] [-M mem_limit] \n"
    "\t\t[-W run_limit[/host_name|/host_model]] \n"
    "\t\t[-S stack_limit] [-E \"pre_exec_command [argument ...]\"]\n"
    "\t\t[-G user_group] [-g job_group] checkpoint_dir[job_ID | \"job_ID[index]\"]\n"
    "\t\t[-a additional_xvet_information]\n";

const char kRestartHostLine[] =
    "\t\t[-m \"host_name[+[pref_level]] | host_group[+[pref_level] ...\"]\n";
const char kRestartHostLineCluster[] =
    "\t\t[-m \"host_name[+[pref_level]] | host_group[+[pref_level] | cluster_name[+[pref_level] "
    "...\"]\n";

const char kModifyHead[] = "Usage: vqalter [-h] [-V] [-x | -xn]";
const char kModifyQjx[] = " [-O]\n\t\t[-T time_event | -Tn] [[-X except_handler] ... | -Xn]";
const char kModifyBatch[] =
    "\t\t[-r | -rn] [-N | -Ne | -Nn] [-B | -Bn] [-hl | -hln]\n"
    "\t\t[-c cpu_limit[/host_spec] | -cn] [-F file_limit | -Fn]\n"
    "\t\t[-M mem_limit | -Mn] [-D data_limit | -Dn] [-S stack_limit | -Sn]\n"
    "\t\t[-p process_limit | -pn] [-T thread_limit | -Tn]\n"
    "\t\t[-C core_limit | -Cn] [-W run_limit[/host_spec] | -Wn ] [-ul | -uln]\n"
    "\t\t[-k chkpnt_dir [init=initial_chkpnt_period] [chkpnt_period] | -kn] [-P project_name | "
    "-Pn]\n"
    "\t\t[-L login_shell | -Ln] [-G user_group | -Gn]\n";
const char kModifyRest[] =
    "\t\t[-w depend_cond | -wn] [-ti | -tin] [-R res_req [-R res_req ...]| -Rn] [-J job_name | "
    "-Jn] [-Jd job_description | -Jdn]\n"
    "\t\t[-wa job_warning_action | -wan] [-wt job_action_warning_time | -wtn]\n"
    "\t\t[-q queue_name ... | -qn] [-Q requeue_exit_values | -Qn]\n"
    "\t\t[-m \"host_name[@cluster_name][[!] | +[pref_level]] | host_group[[!] | +[pref_level]] "
    "...\" | -mn]\n"
    "\t\t[-clusters \"all [~cluster_name] ...\" | -clustersn]\n"
    "\t\t[-clusters \"cluster_name[+[pref_level]] ... [others[+[pref_level]]]\" | -clustersn]\n"
    "\t\t[-n min_tasks[,max_tasks] | -nn]\n"
    "\t\t[-b begin_time | -bn] [-t term_time | -tn]\n"
    "\t\t[-U reservation_id | -Un]\n"
    "\t\t[-i in_file | -is in_file | -in | -isn]\n"
    "\t\t[-o out_file | -on | -oo out_file] [-e err_file | -en | -eo err_file]\n"
    "\t\t[-u mail_user | -un] [[-f \"lfile op [rfile]\"] ... | -fn] \n"
    "\t\t[-E \"pre_exec_command [argument ...]\" | -En]\n"
    "\t\t[-Ep \"post_exec_command [argument ...]\" | -Epn]\n"
    "\t\t[-sp job_priority | -spn] [-mig migration_threshold | -mign]\n"
    "\t\t[-Z \"new_command\" | -Zs \"new_command\" | -Zsn] \n"
    "\t\t[-ext \"external_scheduler_options\" ] \n"
    "\t\t[-Lp \"license_project\" | -Lpn ] \n"
    "\t\t[-app application_profile | -appn ] \n"
    "\t\t[-jobaff \"[!|#|~]attribute_name ...\" | \"attribute([!|#|~]attribute_name ...)\" | "
    "\"[!|#|~]samehost(job_id)\" | \"[!|#|~]samecu(job_id)\" | -jobaffn] \n"
    "\t\t[-ar | -arn ] [-rnc resize_notify_command | -rncn]\n"
    "\t\t[-We run_time[/host_spec] | -We+ run_time | -Wep percentage | -Wen ]\n"
    "\t\t[-notify status ... | -notifyn]\n"
    "\t\t[-cwd \"current_working_directory\" | -cwdn ]\n"
    "\t\t[-v swap_limit | -vn]\n"
    "\t\t[-a additional_xvet_information]\n"
    "\t\t[-vyq_tmpl none | -vyq_tmpln | -vyq_vmactionn | -vyq_livemigvmn]\n"
    "\t\t[-vyq_tmpl any | \"VYQ_template_name ...\"] [-vyq_mtype pm | -vyq_mtype vm "
    "[[[-vyq_vmaction savevm | livemigvm | requeuejob] | -vyq_vmactionn] [-vyq_livemigvm y|n | "
    "-vyq_livemigvmn]] | -vyq_mtype any [[[-vyq_vmaction savevm | livemigvm | requeuejob] | "
    "-vyq_vmactionn] [-vyq_livemigvm y|n | -vyq_livemigvmn]] [-vyq_chkpntvm "
    "\"[init=initial_chkpnt_period chkpnt_period]\"]\n"
    "\t\t[-outdir \"output_directory\" | -outdirn ]\n"
    "\t\t[-network \"[type=sn_all | "
    "sn_single][:protocol=protocol_name[(protocol_count)][,protocol_name[(protocol_count)]]...]["
    ":mode=US | IP] [:usage=shared | dedicated][:instance=Positive_Integer]\" | -networkn]\n"
    "\t\t[-freq cpu_frequency | -freqn ] \n"
    "\t\t[-hostfile \"host_file\" | -hostfilen ]\n"
    "\t\t[-data \"[host_name:]abs_file_path [[host_name:]abs_file_path ...]\" ... | -data "
    "\"tag:tag_name [tag:tag_name ...]\" ... | -datan ] \n"
    "\t\t[-datagrp data_user_group_name | -datagrpn] \n"
    "\t\t jobId | \"jobId[index_list]\"  \n"
    "\t\t[-ptl pend_time_limit | -ptln ] \n"
    "\t\t[-eptl eligible_pend_time_limit | -eptln ] \n"
    "       vqalter [-g job_group | -gn] [jobId] \n"
    "       vqalter [-sla service_class | -slan] [jobId] \n"
    "       vqalter [-aps absolute_priority | -apsn] [jobId] \n"
    "       vqalter [-rcacct RC_ACCOUNT | -rcacctn] [jobId] \n";

const char kModifyHostLines[] =
    "\t\t[-m \"host_name[@cluster_name][[!] | +[pref_level]] | host_group[[!] | +[pref_level]] "
    "...\" | -mn]\n"
    "\t\t[-clusters \"all [~cluster_name] ...\" | -clustersn]\n"
    "\t\t[-clusters \"cluster_name[+[pref_level]] ... [others[+[pref_level]]]\" | -clustersn]\n";
const char kModifyHostLineCluster[] =
    "\t\t[-m \"[host_name|host_group][@cluster_name][[!] | +[pref_level]] | "
    "cluster_name[+[pref_level]] ...\" | -mn]\n";

// The text with its first occurrence of from replaced by to.
std::string replaced(std::string text, const std::string &from, const std::string &to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

const char kDeskPostUsage[] =
    "Usage: vqdeskpost [vqpost_options] command [arguments]\n"
    "vqdeskpost [-h | -V]\n\n"
    "vqdeskpost is a wrapper around vqpost to submit jobs to hosts that have Microsoft Terminal "
    "Services installed. Only Windows vqpost options are supported for vqdeskpost. The vqpost "
    "option -o out_file is not supported.\n\n"
    "If vqdeskpost -I is specified, a terminal display is visible on the submission host after "
    "the job has been started.\n\n"
    "You can view job output with the command vqdeskglance.\n"
    "vqdeskpost sets the environment variables ZJQ_TSJOB and ZQV_LOGON_DESKTOP.\n\n";

std::string generalHelp() {
    return std::string("\nvqpost\n") + vqpostHelpTable[0].description;
}

// The handler zjq_init installs reaches this printer from the start: no
// call of the program registers it.
TEST(SubmitUsage, TheLibraryStartRegistersThePrinter) {
    SubmitUsagePrinter atStart = setSubmitUsagePrinter(nullptr);
    EXPECT_EQ(atStart, prtSubmitUsage);
    setSubmitUsagePrinter(atStart);
}

TEST(SubmitUsage, EachCommandPrintsItsUsageAndEndsWith255) {
    const std::string modify = std::string(kModifyHead);
    const struct {
        const char *name;
        int options;
        int mode;
        std::string err;
        const char *largeCluster = nullptr;  // ZQV_QKW, with the local cluster "home"
    } cases[] = {
        {"restart", static_cast<int>(ZJQ_SUB_RESTART), 1, kRestartUsage},
        {"restart over modify", static_cast<int>(ZJQ_SUB_RESTART | ZJQ_SUB_MODIFY), 1,
         kRestartUsage},
        {"modify, batch", static_cast<int>(ZJQ_SUB_MODIFY), 1,
         modify + "\n" + kModifyBatch + kModifyRest},
        {"modify, qjx", static_cast<int>(ZJQ_SUB_MODIFY), 2,
         modify + kModifyQjx + "\n" + kModifyRest},
        {"modify, batch_qjx", static_cast<int>(ZJQ_SUB_MODIFY), 3,
         modify + kModifyQjx + "\n" + kModifyBatch + kModifyRest},
        {"submit", 0, 1, generalHelp()},
        // In the extra-large cluster the -m lines name clusters.
        {"restart, extra-large cluster", static_cast<int>(ZJQ_SUB_RESTART), 1,
         replaced(kRestartUsage, kRestartHostLine, kRestartHostLineCluster), "home"},
        {"modify, extra-large cluster", static_cast<int>(ZJQ_SUB_MODIFY), 1,
         modify + "\n" + kModifyBatch +
             replaced(kModifyRest, kModifyHostLines, kModifyHostLineCluster),
         "home"},
        {"modify, other extra-large cluster", static_cast<int>(ZJQ_SUB_MODIFY), 1,
         modify + "\n" + kModifyBatch + kModifyRest, "other"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const UsageRun run = runUsage(c.options, c.mode, c.largeCluster);
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(run.status, 255);
    }
}

TEST(SubmitUsage, WithAMessageBufferNothingIsPrinted) {
    char msg[256] = "";
    for (int options : {0, static_cast<int>(ZJQ_SUB_MODIFY), static_cast<int>(ZJQ_SUB_RESTART)}) {
        testing::internal::CaptureStderr();
        prtSubmitUsage(options, msg);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    }
    EXPECT_STREQ(msg, "");
    // The raise of the option parser reaches the printer the same way.
    SubmitUsagePrinter saved = setSubmitUsagePrinter(prtSubmitUsage);
    submitUsageExc exc{static_cast<int>(ZJQ_SUB_MODIFY), msg};
    testing::internal::CaptureStderr();
    EXPECT_EQ(usageExceptionHandler(&exc), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    setSubmitUsagePrinter(saved);
}

TEST(SubmitUsage, DeskPostWrapperPrintsItsTextFirst) {
    char self[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(n, 0);
    self[n] = '\0';
    const std::string dir = std::string(self).substr(0, std::string(self).rfind('/')) +
                            "/deskpost." + std::to_string(getpid());
    if (mkdir(dir.c_str(), 0700) != 0)
        GTEST_SKIP() << "no folder beside the test program: " << std::strerror(errno);
    const std::string wrapper = dir + "/VQDeskPost";  // the name is compared ignoring case
    if (link(self, wrapper.c_str()) != 0) {
        rmdir(dir.c_str());
        GTEST_SKIP() << "no hard link of the test program: " << std::strerror(errno);
    }
    const ProgramRun run = runProgram(
        wrapper, {wrapper, "--gtest_filter=SubmitUsage.TheLibraryStartRegistersThePrinter"},
        {"ZQV_TEST_SUBMIT_USAGE=0"}, 60);
    unlink(wrapper.c_str());
    rmdir(dir.c_str());
    EXPECT_EQ(run.err, kDeskPostUsage + generalHelp());
    EXPECT_EQ(run.status, 255);
}

TEST(SubmitHelpTable, HoldsTheRecordsInOrder) {
    static const char *const categories[][2] = {
        {"vyq", nullptr},
        {"description", nullptr},
        {"io", "Specify input/output files and directories"},
        {"limit", "Specify limits"},
        {"notify", "Control user notification"},
        {"pack", "Submit job packs (single files containing multiple job requests)"},
        {"properties", "Specify job submission properties"},
        {"resource", "Specify resources and resource requirements"},
        {"schedule", "Control job scheduling and dispatch"},
        {"script", "Use job scripts"},
    };
    static const char *const options[][2] = {
        {"-a", "schedule"},
        {"-alloc_flags", "resource"},
        {"-app", "properties"},
        {"-ar", "properties"},
        {"-argument", nullptr},
        {"-argument", nullptr},
        {"-b", "schedule"},
        {"-B", "notify"},
        {"-c", "limit"},
        {"-C", "limit"},
        {"-clusters", "resource,schedule"},
        {"-cn_cu", "resource"},
        {"-cn_mem", "resource"},
        {"-core_isolation", "resource"},
        {"-qhx", "properties"},
        {"-cwd", "io"},
        {"-D", "limit"},
        {"-data", "properties,resource"},
        {"-datachk", "properties,resource"},
        {"-datagrp", "properties,resource"},
        {"-e", "io"},
        {"-E", "properties"},
        {"-env", "properties"},
        {"-eo", "io"},
        {"-Ep", "properties"},
        {"-eptl", "limit"},
        {"-ext", "schedule"},
        {"-f", "io"},
        {"-F", "limit"},
        {"-freq", "resource"},
        {"-g", "properties"},
        {"-G", "schedule"},
        {"-gpu", "resource"},
        {"-h", nullptr},
        {"-H", "schedule"},
        {"-heading_categories", nullptr},
        {"-heading_options", nullptr},
        {"-hl", "limit"},
        {"-hostfile", "resource"},
        {"-i", "io"},
        {"-I", "properties"},
        {"-Ip", "properties"},
        {"-is", "io"},
        {"-Is", "properties"},
        {"-IS", "properties"},
        {"-ISp", "properties"},
        {"-ISs", "properties"},
        {"-IX", "properties"},
        {"-J", "properties"},
        {"-Jd", "properties"},
        {"-jobaff", "schedule"},
        {"-jsdl", "properties"},
        {"-jsdl_strict", "properties"},
        {"-qxw", "properties"},
        {"-json", "properties"},
        {"-k", "properties"},
        {"-K", "notify,properties"},
        {"-L", "properties"},
        {"-ln_mem", "resource"},
        {"-ln_slots", "resource"},
        {"-Lp", "schedule"},
        {"-m", "resource"},
        {"-M", "limit"},
        {"-mig", "schedule"},
        {"-n", "resource"},
        {"-N", "notify"},
        {"-Ne", "notify"},
        {"-network", "resource"},
        {"-nnodes", "resource"},
        {"-notify", "notify"},
        {"-o", "io"},
        {"-oo", "io"},
        {"-outdir", "io"},
        {"-p", "limit"},
        {"-P", "properties"},
        {"-pack", "pack"},
        {"-ptl", "limit"},
        {"-q", "properties"},
        {"-Q", "properties"},
        {"-r", "properties"},
        {"-R", "resource"},
        {"-rcacct", "properties"},
        {"-rn", "properties"},
        {"-rnc", "properties"},
        {"-s", "properties"},
        {"-S", "limit"},
        {"-sla", "properties"},
        {"-smt", "properties"},
        {"-sp", "properties"},
        {"-stage", "properties"},
        {"-step_cgroup", "properties"},
        {"-t", "schedule"},
        {"-T", "limit"},
        {"-ti", "schedule"},
        {"-tty", "io"},
        {"-u", "notify"},
        {"-U", "resource,schedule"},
        {"-ul", "limit"},
        {"-v", "limit"},
        {"-V", nullptr},
        {"-w", "schedule"},
        {"-W", "limit"},
        {"-wa", "properties"},
        {"-We", "limit"},
        {"-wt", "properties"},
        {"-x", "schedule"},
        {"-XF", "properties"},
        {"-yaml", "properties"},
        {"-Zs", "properties,script"},
    };
    const cmdHelpEnt *t = vqpostHelpTable;
    int records = 0;
    while (t[records].option != nullptr || t[records].categories != nullptr ||
           t[records].description != nullptr)
        ++records;
    ASSERT_EQ(records, 1 + 10 + 109);

    EXPECT_STREQ(t[0].option, "");
    EXPECT_STREQ(t[0].categories, "");
    EXPECT_STREQ(t[0].summary, "");
    ASSERT_NE(t[0].description, nullptr);
    for (const char *form :
         {"vqpost [options] command [arguments]", "vqpost [options] job_script",
          "vqpost -R \"res_req\" [-R \"res_req\" ...] [options] command [arguments]",
          "vqpost -pack job_submission_file",
          "vqpost -h[elp] [all] [description] [category_name ...] [-option_name ...]", "vqpost -V",
          "Categories and options"})
        EXPECT_NE(std::strstr(t[0].description, form), nullptr) << form;

    for (int i = 0; i < 10; ++i) {
        const cmdHelpEnt &e = t[1 + i];
        SCOPED_TRACE(categories[i][0]);
        EXPECT_STREQ(e.option, "");
        EXPECT_STREQ(e.summary, "");
        EXPECT_STREQ(e.categories, categories[i][0]);
        ASSERT_NE(e.description, nullptr);
        if (categories[i][1] != nullptr) {
            const std::string title = std::string(categories[i][1]) + ":";
            EXPECT_EQ(std::string(e.description).compare(0, title.size(), title), 0);
        }
    }
    EXPECT_STREQ(t[1].description, "");  // vyq has no text

    for (int i = 0; i < 109; ++i) {
        const cmdHelpEnt &e = t[11 + i];
        SCOPED_TRACE(options[i][0]);
        EXPECT_STREQ(e.option, options[i][0]);
        if (options[i][1] == nullptr)
            EXPECT_EQ(e.categories, nullptr);
        else
            EXPECT_STREQ(e.categories, options[i][1]);
        ASSERT_NE(e.summary, nullptr);
        EXPECT_NE(e.summary[0], '\0');
        ASSERT_NE(e.description, nullptr);
    }
}

TEST(SubmitHelpTable, HelpPrinterFindsCategoriesAndOptions) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(prtCmdHelp("vqpost", "pack", vqpostHelpTable), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "\nCategory: pack\nSubmit job packs (single files containing multiple job "
              "requests): -pack\n\t-pack\tSubmits the jobs of a job pack file in one request.\n");

    // Both forms of -argument are printed.
    testing::internal::CaptureStderr();
    EXPECT_EQ(prtCmdHelp("vqpost", "-argument", vqpostHelpTable), 1);
    const std::string both = testing::internal::GetCapturedStderr();
    EXPECT_NE(both.find("to the job script"), std::string::npos);
    EXPECT_NE(both.find("entry point"), std::string::npos);

    testing::internal::CaptureStderr();
    EXPECT_EQ(prtCmdHelp("vqpost", "-nosuch", vqpostHelpTable), 0);
    testing::internal::GetCapturedStderr();
}

}  // namespace
