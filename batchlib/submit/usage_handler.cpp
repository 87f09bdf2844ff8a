// The usage texts of the submission commands: vqrevive (restart), vqalter
// (modify) and vqpost (submit), with the wrapper text of vqdeskpost.
#include "batchlib/submit/usage_handler.h"

#include <strings.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "baselib/proc/proc_start.h"
#include "baselib/runtime/log.h"
#include "baselib/runtime/text.h"
#include "batchlib/records/submit_job_req.h"
#include "batchlib/transport/exc_handlers.h"
#include "batchlib/transport/init.h"
#include "winlib/job_object.h"

namespace {

// Bits of the library mode word (ZJQ_MODE).
constexpr int USAGE_MODE_BATCH = 1;
constexpr int USAGE_MODE_QJX = 2;

void usagePrint(const char *const *texts) {
    for (; *texts != nullptr; ++texts) std::fputs(*texts, stderr);
}

void printRestartUsage(bool clusterForm) {
    std::fputs("Usage", stderr);
    std::fputs(": vqrevive [-h] [-V] [-x] [-f] [-N | -Ne] [-B] [-q \"queue_name...\"] \n", stderr);
    std::fputs("\t\t[-R res_req [-R res_req ...]]\n", stderr);
    std::fputs(clusterForm
                   ? "\t\t[-m \"host_name[+[pref_level]] | host_group[+[pref_level] | "
                     "cluster_name[+[pref_level] ...\"]\n"
                   : "\t\t[-m \"host_name[+[pref_level]] | host_group[+[pref_level] ...\"]\n",
               stderr);
    static const char *const rest[] = {
        "\t\t[-w 'dependency_expression' [-ti]] [-b begin_time] [-t term_time]\n",
        "\t\t[-wa job_warning_action] [-wt job_action_warning_time]\n",
        "\t\t[-c [hour:]minute[/host_name|/host_model]]\n",
        "\t\t[-F file_limit] [-D data_limit]\n",
        "\t\t[-C core_limit] [-M mem_limit] \n",
        "\t\t[-W run_limit[/host_name|/host_model]] \n",
        "\t\t[-S stack_limit] [-E \"pre_exec_command [argument ...]\"]\n",
        "\t\t[-G user_group] [-g job_group] checkpoint_dir[job_ID | \"job_ID[index]\"]\n",
        "\t\t[-a additional_xvet_information]\n",
        nullptr,
    };
    usagePrint(rest);
}

void printModifyUsage(bool clusterForm) {
    std::fputs("Usage", stderr);
    std::fputs(": vqalter [-h] [-V] [-x | -xn]", stderr);
    if ((zjqMode & USAGE_MODE_QJX) != 0) {
        std::fputs(" [-O]\n", stderr);
        std::fputs("\t\t[-T time_event | -Tn] [[-X except_handler] ... | -Xn]", stderr);
    }
    std::fputs("\n", stderr);
    if ((zjqMode & USAGE_MODE_BATCH) != 0) {
        static const char *const batch[] = {
            "\t\t[-r | -rn] [-N | -Ne | -Nn] [-B | -Bn] [-hl | -hln]\n",
            "\t\t[-c cpu_limit[/host_spec] | -cn] [-F file_limit | -Fn]\n",
            "\t\t[-M mem_limit | -Mn] [-D data_limit | -Dn] [-S stack_limit | -Sn]\n",
            "\t\t[-p process_limit | -pn] [-T thread_limit | -Tn]\n",
            "\t\t[-C core_limit | -Cn] [-W run_limit[/host_spec] | -Wn ] [-ul | -uln]\n",
            "\t\t[-k chkpnt_dir [init=initial_chkpnt_period] [chkpnt_period] | -kn] [-P "
            "project_name | -Pn]\n",
            "\t\t[-L login_shell | -Ln] [-G user_group | -Gn]\n",
            nullptr,
        };
        usagePrint(batch);
    }
    static const char *const middle[] = {
        "\t\t[-w depend_cond | -wn] [-ti | -tin] [-R res_req [-R res_req ...]| -Rn] [-J job_name "
        "| -Jn] [-Jd job_description | -Jdn]\n",
        "\t\t[-wa job_warning_action | -wan] [-wt job_action_warning_time | -wtn]\n",
        "\t\t[-q queue_name ... | -qn] [-Q requeue_exit_values | -Qn]\n",
        nullptr,
    };
    usagePrint(middle);
    if (clusterForm) {
        std::fputs(
            "\t\t[-m \"[host_name|host_group][@cluster_name][[!] | +[pref_level]] | "
            "cluster_name[+[pref_level]] ...\" | -mn]\n",
            stderr);
    } else {
        std::fputs(
            "\t\t[-m \"host_name[@cluster_name][[!] | +[pref_level]] | "
            "host_group[[!] | +[pref_level]] ...\" | -mn]\n",
            stderr);
        std::fputs("\t\t[-clusters \"all [~cluster_name] ...\" | -clustersn]\n", stderr);
        std::fputs(
            "\t\t[-clusters \"cluster_name[+[pref_level]] ... [others[+[pref_level]]]\" | "
            "-clustersn]\n",
            stderr);
    }
    static const char *const rest[] = {
        "\t\t[-n min_tasks[,max_tasks] | -nn]\n",
        "\t\t[-b begin_time | -bn] [-t term_time | -tn]\n",
        "\t\t[-U reservation_id | -Un]\n",
        "\t\t[-i in_file | -is in_file | -in | -isn]\n",
        "\t\t[-o out_file | -on | -oo out_file] [-e err_file | -en | -eo err_file]\n",
        "\t\t[-u mail_user | -un] [[-f \"lfile op [rfile]\"] ... | -fn] \n",
        "\t\t[-E \"pre_exec_command [argument ...]\" | -En]\n",
        "\t\t[-Ep \"post_exec_command [argument ...]\" | -Epn]\n",
        "\t\t[-sp job_priority | -spn] [-mig migration_threshold | -mign]\n",
        "\t\t[-Z \"new_command\" | -Zs \"new_command\" | -Zsn] \n",
        "\t\t[-ext \"external_scheduler_options\" ] \n",
        "\t\t[-Lp \"license_project\" | -Lpn ] \n",
        "\t\t[-app application_profile | -appn ] \n",
        "\t\t[-jobaff \"[!|#|~]attribute_name ...\" | \"attribute([!|#|~]attribute_name ...)\" | "
        "\"[!|#|~]samehost(job_id)\" | \"[!|#|~]samecu(job_id)\" | -jobaffn] \n",
        "\t\t[-ar | -arn ] [-rnc resize_notify_command | -rncn]\n",
        "\t\t[-We run_time[/host_spec] | -We+ run_time | -Wep percentage | -Wen ]\n",
        "\t\t[-notify status ... | -notifyn]\n",
        "\t\t[-cwd \"current_working_directory\" | -cwdn ]\n",
        "\t\t[-v swap_limit | -vn]\n",
        "\t\t[-a additional_xvet_information]\n",
        "\t\t[-vyq_tmpl none | -vyq_tmpln | -vyq_vmactionn | -vyq_livemigvmn]\n\t\t[-vyq_tmpl any "
        "| "
        "\"VYQ_template_name ...\"] [-vyq_mtype pm | -vyq_mtype vm [[[-vyq_vmaction savevm | "
        "livemigvm | requeuejob] | -vyq_vmactionn] [-vyq_livemigvm y|n | -vyq_livemigvmn]] | "
        "-vyq_mtype any [[[-vyq_vmaction savevm | livemigvm | requeuejob] | -vyq_vmactionn] "
        "[-vyq_livemigvm y|n | -vyq_livemigvmn]] [-vyq_chkpntvm \"[init=initial_chkpnt_period "
        "chkpnt_period]\"]\n",
        "\t\t[-outdir \"output_directory\" | -outdirn ]\n",
        "\t\t[-network \"[type=sn_all | sn_single][:protocol=protocol_name[(protocol_count)][,"
        "protocol_name[(protocol_count)]]...][:mode=US | IP] [:usage=shared | "
        "dedicated][:instance=Positive_Integer]\" | -networkn]\n",
        "\t\t[-freq cpu_frequency | -freqn ] \n",
        "\t\t[-hostfile \"host_file\" | -hostfilen ]\n",
        "\t\t[-data \"[host_name:]abs_file_path [[host_name:]abs_file_path ...]\" ... | -data "
        "\"tag:tag_name [tag:tag_name ...]\" ... | -datan ] \n",
        "\t\t[-datagrp data_user_group_name | -datagrpn] \n",
        "\t\t jobId | \"jobId[index_list]\"  \n",
        "\t\t[-ptl pend_time_limit | -ptln ] \n",
        "\t\t[-eptl eligible_pend_time_limit | -eptln ] \n",
        "       vqalter [-g job_group | -gn] [jobId] \n",
        "       vqalter [-sla service_class | -slan] [jobId] \n",
        "       vqalter [-aps absolute_priority | -apsn] [jobId] \n",
        "       vqalter [-rcacct RC_ACCOUNT | -rcacctn] [jobId] \n",
        nullptr,
    };
    usagePrint(rest);
}

// True when the running program is the vqdeskpost wrapper: the last
// component of its executable's path, in the Linux form of vqdeskpost.exe,
// ignoring case.
bool runningAsDeskPost() {
    char path[1024] = "";
    if (getBinaryPathByPid(static_cast<std::uint32_t>(getpid()), path) == 0) {
        logMessage(LOG_DEBUG, "getBinaryPathByPid() failed");
        return false;
    }
    const char *base = path;
    for (int sep : {'/', '\\'}) {
        const char *cut = mbStrRChr(base, sep);
        if (cut != nullptr)
            base = cut + 1;
    }
    char *wrapper = procLinuxProgram_("vqdeskpost.exe");
    const bool yes = wrapper != nullptr && strcasecmp(base, wrapper) == 0;
    std::free(wrapper);
    return yes;
}

void printSubmitUsage() {
    if (runningAsDeskPost()) {
        static const char *const wrapper[] = {
            "Usage",
            ": vqdeskpost [vqpost_options] command [arguments]\n",
            "vqdeskpost [-h | -V]\n\n",
            "vqdeskpost is a wrapper around vqpost to submit jobs to hosts that have Microsoft "
            "Terminal Services installed. Only Windows vqpost options are supported for "
            "vqdeskpost. The vqpost option -o out_file is not supported.\n\n",
            "If vqdeskpost -I is specified, a terminal display is visible on the submission host "
            "after the job has been started.\n\n",
            "You can view job output with the command vqdeskglance.\n",
            "vqdeskpost sets the environment variables ZJQ_TSJOB and ZQV_LOGON_DESKTOP.\n\n",
            nullptr,
        };
        usagePrint(wrapper);
    }
    if (prtCmdHelp("vqpost", nullptr, vqpostHelpTable) == 0)
        std::fprintf(stderr, "vqpost %s\n",
                     "-h[elp] [all] [description] [category_name ...] [-option_name ...]");
}

}  // namespace

void prtSubmitUsage(int options, char *msgBuf) {
    // Asked first on every call: any answer but 0 (also -1, the cluster
    // name unknown) selects the cluster forms of the -m lines.
    const bool clusterForm = isLargeClusterHere() != 0;
    if (msgBuf != nullptr)
        return;
    const auto bits = static_cast<std::uint32_t>(options);
    if ((bits & ZJQ_SUB_RESTART) != 0)
        printRestartUsage(clusterForm);
    else if ((bits & ZJQ_SUB_MODIFY) != 0)
        printModifyUsage(clusterForm);
    else
        printSubmitUsage();
    std::fflush(stderr);
    _exit(-1);
}
