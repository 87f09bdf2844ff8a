// The help table of the submission command, as prtCmdHelp reads it.
#include "batchlib/submit/usage_handler.h"

const cmdHelpEnt vqpostHelpTable[] = {
    {"", "", "",
     "Submits a job for execution by running the specified command with its arguments.\n"
     "\n"
     "Synopsis\n"
     "\n"
     "  vqpost [options] command [arguments]\n"
     "  vqpost [options] job_script\n"
     "  vqpost -R \"res_req\" [-R \"res_req\" ...] [options] command [arguments]\n"
     "  vqpost -pack job_submission_file\n"
     "  vqpost -h[elp] [all] [description] [category_name ...] [-option_name ...]\n"
     "  vqpost -V\n"
     "\n"
     "Categories and options\n"
     "\n"
     "  Use the keyword all to show every option and the keyword description for a\n"
     "  detailed description of the vqpost command.  For more details on\n"
     "  categories and options, give their names to vqpost -h: vqpost -h\n"
     "  [category_name ...] [-option_name ...].\n"
     "\n"
     "  io: Specify input/output files and directories:\n"
     "      -cwd -e -eo -f -i -is -o -oo -outdir -tty\n"
     "  limit: Specify limits:\n"
     "      -c -C -D -eptl -F -hl -M -p -ptl -S -T -ul -v -W -We\n"
     "  notify: Control user notification:\n"
     "      -B -K -N -Ne -notify -u\n"
     "  pack: Submit job packs (single files containing multiple job requests):\n"
     "      -pack\n"
     "  properties: Specify job submission properties:\n"
     "      -app -ar -qhx -data -datachk -datagrp -E -env -Ep -g -I -Ip -Is -IS\n"
     "      -ISp -ISs -IX -J -Jd -jsdl -jsdl_strict -qxw -json -k -K -L -P -q -Q -r\n"
     "      -rcacct -rn -rnc -s -sla -smt -sp -stage -step_cgroup -wa -wt -XF -yaml\n"
     "      -Zs\n"
     "  resource: Specify resources and resource requirements:\n"
     "      -alloc_flags -clusters -cn_cu -cn_mem -core_isolation -data -datachk\n"
     "      -datagrp -freq -gpu -hostfile -ln_mem -ln_slots -m -n -network -nnodes\n"
     "      -R -U\n"
     "  schedule: Control job scheduling and dispatch:\n"
     "      -a -b -clusters -ext -G -H -jobaff -Lp -mig -t -ti -U -w -x\n"
     "  script: Use job scripts:\n"
     "      -Zs\n"},
    {"", "vyq", "", ""},
    {"", "description", "",
     "The vqpost command submits a job to the batch system.  The job runs the\n"
     "command given with its arguments, or the job script, on a host that\n"
     "satisfies the job's requirements, when the scheduling policies of the\n"
     "queue and of the cluster allow it.\n"
     "\n"
     "The job is submitted to the queue given with -q, else to a default queue\n"
     "(ZJQ_DEFAULTQUEUE or the cluster's default).  vqpost prints the job ID\n"
     "and the queue of the accepted job.  The external submission-check\n"
     "programs of the cluster may check and change the job before it is sent.\n"},
    {"", "io", "",
     "Specify input/output files and directories: -cwd -e -eo -f -i -is -o -oo -outdir -tty\n"},
    {"", "limit", "", "Specify limits: -c -C -D -eptl -F -hl -M -p -ptl -S -T -ul -v -W -We\n"},
    {"", "notify", "", "Control user notification: -B -K -N -Ne -notify -u\n"},
    {"", "pack", "", "Submit job packs (single files containing multiple job requests): -pack\n"},
    {"", "properties", "",
     "Specify job submission properties: -app -ar -qhx -data -datachk -datagrp -E -env -Ep -g -I "
     "-Ip -Is -IS -ISp -ISs -IX -J -Jd -jsdl -jsdl_strict -qxw -json -k -K -L -P -q -Q -r -rcacct "
     "-rn -rnc -s -sla -smt -sp -stage -step_cgroup -wa -wt -XF -yaml -Zs\n"},
    {"", "resource", "",
     "Specify resources and resource requirements: -alloc_flags -clusters -cn_cu -cn_mem "
     "-core_isolation -data -datachk -datagrp -freq -gpu -hostfile -ln_mem -ln_slots -m -n "
     "-network -nnodes -R -U\n"},
    {"", "schedule", "",
     "Control job scheduling and dispatch: -a -b -clusters -ext -G -H -jobaff -Lp -mig -t -ti -U "
     "-w -x\n"},
    {"", "script", "",
     "Use job scripts: -Zs\n"
     "\n"
     "A job script is a file of commands that the job runs.  Give its name as\n"
     "the command of vqpost, or pipe it to the standard input of vqpost.  Lines\n"
     "of the script that begin with #VQPOST carry vqpost options; options on the\n"
     "command line take precedence over them.\n"
     "\n"
     "With -Zs the job command file is spooled: a copy is kept in the job spool\n"
     "directory (ZJQ_JOB_SPOOL_DIR) and the job runs from that copy, so the file\n"
     "can be changed or removed after the submission.\n"},
    {"-a", "schedule",
     "Specifies the external submission-check methods to run for the job, each with its own "
     "arguments.",
     "Synopsis\n"
     "\n"
     "  vqpost -a \"xvet_method_name[(argument[,argument ...])] ...\"\n"
     "\n"
     "Description\n"
     "\n"
     "  Specifies the external submission-check methods to run for the job, each\n"
     "  with its own arguments.\n"},
    {"-alloc_flags", "resource", "Specifies the user-level allocation flags of the job.",
     "Synopsis\n"
     "\n"
     "  vqpost -alloc_flags \"flag ...\"\n"
     "\n"
     "Description\n"
     "\n"
     "  Specifies the user-level allocation flags of the job.\n"},
    {"-app", "properties", "Submits the job to the application profile.",
     "Synopsis\n"
     "\n"
     "  vqpost -app application_profile_name\n"
     "\n"
     "Description\n"
     "\n"
     "  Submits the job to the application profile.\n"},
    {"-ar", "properties", "Makes the job autoresizable.",
     "Synopsis\n"
     "\n"
     "  vqpost -ar\n"
     "\n"
     "Description\n"
     "\n"
     "  Makes the job autoresizable.\n"},
    {"-argument", nullptr, "Passes the arguments to the job script.",
     "Synopsis\n"
     "\n"
     "  vqpost -argument \"argument ...\" job_script\n"
     "\n"
     "Description\n"
     "\n"
     "  Passes the arguments to the job script.\n"},
    {"-argument", nullptr, "Passes the arguments to the entry point of the job's container.",
     "Synopsis\n"
     "\n"
     "  vqpost -argument \"argument ...\" -app application_profile_name\n"
     "\n"
     "Description\n"
     "\n"
     "  Passes the arguments to the entry point of the job's container.\n"},
    {"-b", "schedule", "Dispatches the job on or after the begin time.",
     "Synopsis\n"
     "\n"
     "  vqpost -b [[year:][month:]day:]hour:minute\n"
     "\n"
     "Description\n"
     "\n"
     "  Dispatches the job on or after the begin time.\n"},
    {"-B", "notify",
     "Sends mail to the job submitter when the job is dispatched and begins execution.",
     "Synopsis\n"
     "\n"
     "  vqpost -B\n"
     "\n"
     "Description\n"
     "\n"
     "  Sends mail to the job submitter when the job is dispatched and begins\n"
     "  execution.\n"},
    {"-c", "limit", "Limits the total CPU time the job can use.",
     "Synopsis\n"
     "\n"
     "  vqpost -c [hour:]minute[/host_name | /host_model]\n"
     "\n"
     "Description\n"
     "\n"
     "  Limits the total CPU time the job can use.\n"},
    {"-C", "limit", "Sets a per-process core file size limit for all the processes of the job.",
     "Synopsis\n"
     "\n"
     "  vqpost -C core_limit\n"
     "\n"
     "Description\n"
     "\n"
     "  Sets a per-process core file size limit for all the processes of the job.\n"},
    {"-clusters", "resource,schedule", "Specifies the clusters to which the job can be forwarded.",
     "Synopsis\n"
     "\n"
     "  vqpost -clusters \"all [~cluster_name] ... | cluster_name[+[pref_level]] ... "
     "[others[+[pref_level]]]\"\n"
     "\n"
     "Description\n"
     "\n"
     "  Specifies the clusters to which the job can be forwarded.\n"},
    {"-cn_cu", "resource",
     "Specifies the compute unit requirement of the compute nodes of the job.",
     "Synopsis\n"
     "\n"
     "  vqpost -cn_cu \"cu[cu_string]\"\n"
     "\n"
     "Description\n"
     "\n"
     "  Specifies the compute unit requirement of the compute nodes of the job.\n"},
    {"-cn_mem", "resource", "Specifies the memory that each compute node of the job needs.",
     "Synopsis\n"
     "\n"
     "  vqpost -cn_mem mem_size\n"
     "\n"
     "Description\n"
     "\n"
     "  Specifies the memory that each compute node of the job needs.\n"},
    {"-core_isolation", "resource", "Specifies the core isolation level of the job.",
     "Synopsis\n"
     "\n"
     "  vqpost -core_isolation 0 | 1 | 2 | 3 | 4 | 5 | 6\n"
     "\n"
     "Description\n"
     "\n"
     "  Specifies the core isolation level of the job.\n"},
    {"-qhx", "properties", "Submits the job with the qhx properties of the cluster.",
     "Synopsis\n"
     "\n"
     "  vqpost -qhx\n"
     "\n"
     "Description\n"
     "\n"
     "  Submits the job with the qhx properties of the cluster.\n"},
    {"-cwd", "io", "Specifies the current working directory of the job.",
     "Synopsis\n"
     "\n"
     "  vqpost -cwd \"current_working_directory\"\n"
     "\n"
     "Description\n"
     "\n"
     "  Specifies the current working directory of the job.\n"},
    {"-D", "limit", "Sets a per-process data segment size limit for all the processes of the job.",
     "Synopsis\n"
     "\n"
     "  vqpost -D data_limit\n"
     "\n"
     "Description\n"
     "\n"
     "  Sets a per-process data segment size limit for all the processes of the\n"
     "  job.\n"},
    {"-data", "properties,resource", "Specifies the data files or data tags that the job needs.",
     "Synopsis\n"
     "\n"
     "  vqpost -data \"[host_name:]abs_file_path ...\" | \"tag:tag_name ...\"\n"
     "\n"
     "Description\n"
     "\n"
     "  Specifies the data files or data tags that the job needs.\n"},
    {"-datachk", "properties,resource",
     "Checks the data requirement files of -data when the job is submitted.",
     "Synopsis\n"
     "\n"
     "  vqpost -datachk\n"
     "\n"
     "Description\n"
     "\n"
     "  Checks the data requirement files of -data when the job is submitted.\n"},
    {"-datagrp", "properties,resource", "Specifies the user group of the job's data files.",
     "Synopsis\n"
     "\n"
     "  vqpost -datagrp user_group_name\n"
     "\n"
     "Description\n"
     "\n"
     "  Specifies the user group of the job's data files.\n"},
    {"-e", "io", "Appends the standard error output of the job to the file.",
     "Synopsis\n"
     "\n"
     "  vqpost -e error_file\n"
     "\n"
     "Description\n"
     "\n"
     "  Appends the standard error output of the job to the file.\n"},
    {"-E", "properties", "Runs the command on the execution host before the job runs.",
     "Synopsis\n"
     "\n"
     "  vqpost -E \"pre_exec_command [argument ...]\"\n"
     "\n"
     "Description\n"
     "\n"
     "  Runs the command on the execution host before the job runs.\n"},
    {"-env", "properties", "Controls which environment variables are passed to the job.",
     "Synopsis\n"
     "\n"
     "  vqpost -env \"none\" | \"all [, ~var_name ...] [, var_name=var_value ...]\" | "
     "\"var_name[=var_value] [, var_name[=var_value] ...]\"\n"
     "\n"
     "Description\n"
     "\n"
     "  Controls which environment variables are passed to the job.\n"},
    {"-eo", "io", "Overwrites the file with the standard error output of the job.",
     "Synopsis\n"
     "\n"
     "  vqpost -eo error_file\n"
     "\n"
     "Description\n"
     "\n"
     "  Overwrites the file with the standard error output of the job.\n"},
    {"-Ep", "properties", "Runs the command on the execution host after the job finishes.",
     "Synopsis\n"
     "\n"
     "  vqpost -Ep \"post_exec_command [argument ...]\"\n"
     "\n"
     "Description\n"
     "\n"
     "  Runs the command on the execution host after the job finishes.\n"},
    {"-eptl", "limit", "Sets the eligible pending time limit of the job.",
     "Synopsis\n"
     "\n"
     "  vqpost -eptl [hour:]minute\n"
     "\n"
     "Description\n"
     "\n"
     "  Sets the eligible pending time limit of the job.\n"},
    {"-ext", "schedule", "Passes options to the external scheduler.",
     "Synopsis\n"
     "\n"
     "  vqpost -ext \"external_scheduler_options\"\n"
     "\n"
     "Description\n"
     "\n"
     "  Passes options to the external scheduler.\n"},
    {"-f", "io", "Copies files between the submission host and the execution host.",
     "Synopsis\n"
     "\n"
     "  vqpost -f \"local_file operator [remote_file]\" ...\n"
     "\n"
     "Description\n"
     "\n"
     "  Copies files between the submission host and the execution host.\n"},
    {"-F", "limit", "Sets a per-process file size limit for all the processes of the job.",
     "Synopsis\n"
     "\n"
     "  vqpost -F file_limit\n"
     "\n"
     "Description\n"
     "\n"
     "  Sets a per-process file size limit for all the processes of the job.\n"},
    {"-freq", "resource", "Specifies the CPU frequency for the job.",
     "Synopsis\n"
     "\n"
     "  vqpost -freq numberUnit\n"
     "\n"
     "Description\n"
     "\n"
     "  Specifies the CPU frequency for the job.\n"},
    {"-g", "properties", "Submits the job to the job group.",
     "Synopsis\n"
     "\n"
     "  vqpost -g job_group_name\n"
     "\n"
     "Description\n"
     "\n"
     "  Submits the job to the job group.\n"},
    {"-G", "schedule", "Associates the job with the user group for fairshare scheduling.",
     "Synopsis\n"
     "\n"
     "  vqpost -G user_group\n"
     "\n"
     "Description\n"
     "\n"
     "  Associates the job with the user group for fairshare scheduling.\n"},
    {"-gpu", "resource", "Specifies the GPU requirements of the job.",
     "Synopsis\n"
     "\n"
     "  vqpost -gpu - | \"[num=num_gpus[/task | host]] [:mode=shared | exclusive_process] "
     "[:mps=yes | no] [:j_exclusive=yes | no] [:gmodel=model_name] [:gmem=mem_value]\"\n"
     "\n"
     "Description\n"
     "\n"
     "  Specifies the GPU requirements of the job.\n"},
    {"-h", nullptr, "Prints the command usage to standard error and exits.",
     "Synopsis\n"
     "\n"
     "  vqpost -h\n"
     "\n"
     "Description\n"
     "\n"
     "  Prints the command usage to standard error and exits.\n"},
    {"-H", "schedule", "Holds the job in the PSUSP state when it is submitted.",
     "Synopsis\n"
     "\n"
     "  vqpost -H\n"
     "\n"
     "Description\n"
     "\n"
     "  Holds the job in the PSUSP state when it is submitted.\n"},
    {"-heading_categories", nullptr, "Lists the categories of the options.",
     "Categories\n"
     "\n"
     "  io          Specify input/output files and directories\n"
     "  limit       Specify limits\n"
     "  notify      Control user notification\n"
     "  pack        Submit job packs (single files containing multiple job requests)\n"
     "  properties  Specify job submission properties\n"
     "  resource    Specify resources and resource requirements\n"
     "  schedule    Control job scheduling and dispatch\n"
     "  script      Use job scripts\n"},
    {"-heading_options", nullptr, "Lists the options with their summaries.",
     "Options\n"
     "\n"
     "  -a                  Specifies the external submission-check methods to run for the job, "
     "each with its own arguments.\n"
     "  -alloc_flags        Specifies the user-level allocation flags of the job.\n"
     "  -app                Submits the job to the application profile.\n"
     "  -ar                 Makes the job autoresizable.\n"
     "  -argument           Passes the arguments to the job script.\n"
     "  -b                  Dispatches the job on or after the begin time.\n"
     "  -B                  Sends mail to the job submitter when the job is dispatched and begins "
     "execution.\n"
     "  -c                  Limits the total CPU time the job can use.\n"
     "  -C                  Sets a per-process core file size limit for all the processes of the "
     "job.\n"
     "  -clusters           Specifies the clusters to which the job can be forwarded.\n"
     "  -cn_cu              Specifies the compute unit requirement of the compute nodes of the "
     "job.\n"
     "  -cn_mem             Specifies the memory that each compute node of the job needs.\n"
     "  -core_isolation     Specifies the core isolation level of the job.\n"
     "  -qhx                Submits the job with the qhx properties of the cluster.\n"
     "  -cwd                Specifies the current working directory of the job.\n"
     "  -D                  Sets a per-process data segment size limit for all the processes of "
     "the job.\n"
     "  -data               Specifies the data files or data tags that the job needs.\n"
     "  -datachk            Checks the data requirement files of -data when the job is submitted.\n"
     "  -datagrp            Specifies the user group of the job's data files.\n"
     "  -e                  Appends the standard error output of the job to the file.\n"
     "  -E                  Runs the command on the execution host before the job runs.\n"
     "  -env                Controls which environment variables are passed to the job.\n"
     "  -eo                 Overwrites the file with the standard error output of the job.\n"
     "  -Ep                 Runs the command on the execution host after the job finishes.\n"
     "  -eptl               Sets the eligible pending time limit of the job.\n"
     "  -ext                Passes options to the external scheduler.\n"
     "  -f                  Copies files between the submission host and the execution host.\n"
     "  -F                  Sets a per-process file size limit for all the processes of the job.\n"
     "  -freq               Specifies the CPU frequency for the job.\n"
     "  -g                  Submits the job to the job group.\n"
     "  -G                  Associates the job with the user group for fairshare scheduling.\n"
     "  -gpu                Specifies the GPU requirements of the job.\n"
     "  -h                  Prints the command usage to standard error and exits.\n"
     "  -H                  Holds the job in the PSUSP state when it is submitted.\n"
     "  -hl                 Enables job-level host-based memory and swap limit enforcement.\n"
     "  -hostfile           Submits the job with a user host file that names the hosts and their "
     "slots.\n"
     "  -i                  Gets the standard input of the job from the file.\n"
     "  -I                  Submits an interactive job.\n"
     "  -Ip                 Submits an interactive job and creates a pseudo-terminal for it.\n"
     "  -is                 Gets the standard input of the job from a spooled copy of the file.\n"
     "  -Is                 Submits an interactive job and creates a pseudo-terminal in shell "
     "mode.\n"
     "  -IS                 Submits an interactive job under a secure shell.\n"
     "  -ISp                Submits an interactive job under a secure shell and creates a "
     "pseudo-terminal.\n"
     "  -ISs                Submits an interactive job under a secure shell and creates a "
     "pseudo-terminal in shell mode.\n"
     "  -IX                 Submits an interactive X-Window job.\n"
     "  -J                  Assigns the name to the job, or submits a job array.\n"
     "  -Jd                 Assigns the description to the job.\n"
     "  -jobaff             Specifies the host attribute affinity of the job.\n"
     "  -jsdl               Submits the job described by the JSDL file.\n"
     "  -jsdl_strict        Submits the job described by the JSDL file, checked strictly against "
     "the schema.\n"
     "  -qxw                Submits the job with the qxw properties of the cluster.\n"
     "  -json               Submits the job with the options given in the JSON file.\n"
     "  -k                  Makes the job checkpointable and names its checkpoint directory.\n"
     "  -K                  Submits the job and waits for it to complete.\n"
     "  -L                  Initializes the execution environment of the job with the login "
     "shell.\n"
     "  -ln_mem             Specifies the memory of the launch node of the job.\n"
     "  -ln_slots           Specifies the slots of the launch node of the job.\n"
     "  -Lp                 Assigns the job to the license project.\n"
     "  -m                  Submits the job to one of the hosts, host groups or compute units.\n"
     "  -M                  Sets a memory limit for all the processes of the job.\n"
     "  -mig                Sets the migration threshold of the job in minutes.\n"
     "  -n                  Submits a parallel job and specifies its number of tasks.\n"
     "  -N                  Sends the job report by mail when the job finishes.\n"
     "  -Ne                 Sends the job report by mail only when the job exits.\n"
     "  -network            Specifies the network resource requirements of the job.\n"
     "  -nnodes             Specifies the number of compute nodes of the job.\n"
     "  -notify             Requests a notification when the job reaches one of the states.\n"
     "  -o                  Appends the standard output of the job to the file.\n"
     "  -oo                 Overwrites the file with the standard output of the job.\n"
     "  -outdir             Creates the output directory of the job's output files.\n"
     "  -p                  Sets the limit of the number of processes of the whole job.\n"
     "  -P                  Assigns the job to the project.\n"
     "  -pack               Submits the jobs of a job pack file in one request.\n"
     "  -ptl                Sets the pending time limit of the job.\n"
     "  -q                  Submits the job to one of the queues.\n"
     "  -Q                  Specifies the exit values that requeue the job automatically.\n"
     "  -r                  Makes the job rerunnable.\n"
     "  -R                  Runs the job on a host that meets the resource requirement.\n"
     "  -rcacct             Assigns the account name of resource connector hosts to the job.\n"
     "  -rn                 Makes the job not rerunnable.\n"
     "  -rnc                Specifies the command to run when the allocation of the job is "
     "resized.\n"
     "  -s                  Sends the signal to the job when a queue-level run window closes.\n"
     "  -S                  Sets a per-process stack segment size limit for all the processes of "
     "the job.\n"
     "  -sla                Attaches the job to the service class.\n"
     "  -smt                Specifies the simultaneous multithreading mode of the job.\n"
     "  -sp                 Specifies the user-assigned priority of the job.\n"
     "  -stage              Specifies the data staging options of the job.\n"
     "  -step_cgroup        Creates a control group for each step of the job.\n"
     "  -t                  Specifies the termination deadline of the job.\n"
     "  -T                  Sets the limit of concurrent threads of the whole job.\n"
     "  -ti                 Terminates an orphaned job at once, with -w.\n"
     "  -tty                Shows the output and error output of an interactive job on the "
     "terminal.\n"
     "  -u                  Sends mail about the job to the user or address.\n"
     "  -U                  Runs the job in the advance reservation.\n"
     "  -ul                 Passes the current user limits of the submission to the job.\n"
     "  -v                  Sets a total process virtual memory limit for the whole job.\n"
     "  -V                  Prints the product version to standard error and exits.\n"
     "  -w                  Does not start the job until the dependency expression is true.\n"
     "  -W                  Sets the run time limit of the job.\n"
     "  -wa                 Specifies the action to take on the job before a run limit or run "
     "window ends it.\n"
     "  -We                 Specifies an estimated run time for the job.\n"
     "  -wt                 Specifies how long before the job control action the warning action "
     "runs.\n"
     "  -x                  Puts the host that runs the job into exclusive execution mode.\n"
     "  -XF                 Submits a job with SSH X11 forwarding.\n"
     "  -yaml               Submits the job with the options given in the YAML file.\n"
     "  -Zs                 Spools the job command file to a spool directory and runs the job from "
     "there.\n"},
    {"-hl", "limit", "Enables job-level host-based memory and swap limit enforcement.",
     "Synopsis\n"
     "\n"
     "  vqpost -hl\n"
     "\n"
     "Description\n"
     "\n"
     "  Enables job-level host-based memory and swap limit enforcement.\n"},
    {"-hostfile", "resource",
     "Submits the job with a user host file that names the hosts and their slots.",
     "Synopsis\n"
     "\n"
     "  vqpost -hostfile \"host_file\"\n"
     "\n"
     "Description\n"
     "\n"
     "  Submits the job with a user host file that names the hosts and their slots.\n"},
    {"-i", "io", "Gets the standard input of the job from the file.",
     "Synopsis\n"
     "\n"
     "  vqpost -i input_file\n"
     "\n"
     "Description\n"
     "\n"
     "  Gets the standard input of the job from the file.\n"},
    {"-I", "properties", "Submits an interactive job.",
     "Synopsis\n"
     "\n"
     "  vqpost -I\n"
     "\n"
     "Description\n"
     "\n"
     "  Submits an interactive job.\n"},
    {"-Ip", "properties", "Submits an interactive job and creates a pseudo-terminal for it.",
     "Synopsis\n"
     "\n"
     "  vqpost -Ip\n"
     "\n"
     "Description\n"
     "\n"
     "  Submits an interactive job and creates a pseudo-terminal for it.\n"},
    {"-is", "io", "Gets the standard input of the job from a spooled copy of the file.",
     "Synopsis\n"
     "\n"
     "  vqpost -is input_file\n"
     "\n"
     "Description\n"
     "\n"
     "  Gets the standard input of the job from a spooled copy of the file.\n"},
    {"-Is", "properties", "Submits an interactive job and creates a pseudo-terminal in shell mode.",
     "Synopsis\n"
     "\n"
     "  vqpost -Is\n"
     "\n"
     "Description\n"
     "\n"
     "  Submits an interactive job and creates a pseudo-terminal in shell mode.\n"},
    {"-IS", "properties", "Submits an interactive job under a secure shell.",
     "Synopsis\n"
     "\n"
     "  vqpost -IS\n"
     "\n"
     "Description\n"
     "\n"
     "  Submits an interactive job under a secure shell.\n"},
    {"-ISp", "properties",
     "Submits an interactive job under a secure shell and creates a pseudo-terminal.",
     "Synopsis\n"
     "\n"
     "  vqpost -ISp\n"
     "\n"
     "Description\n"
     "\n"
     "  Submits an interactive job under a secure shell and creates a\n"
     "  pseudo-terminal.\n"},
    {"-ISs", "properties",
     "Submits an interactive job under a secure shell and creates a pseudo-terminal in shell mode.",
     "Synopsis\n"
     "\n"
     "  vqpost -ISs\n"
     "\n"
     "Description\n"
     "\n"
     "  Submits an interactive job under a secure shell and creates a\n"
     "  pseudo-terminal in shell mode.\n"},
    {"-IX", "properties", "Submits an interactive X-Window job.",
     "Synopsis\n"
     "\n"
     "  vqpost -IX\n"
     "\n"
     "Description\n"
     "\n"
     "  Submits an interactive X-Window job.\n"},
    {"-J", "properties", "Assigns the name to the job, or submits a job array.",
     "Synopsis\n"
     "\n"
     "  vqpost -J job_name | \"job_name[index_list]%job_slot_limit\"\n"
     "\n"
     "Description\n"
     "\n"
     "  Assigns the name to the job, or submits a job array.\n"},
    {"-Jd", "properties", "Assigns the description to the job.",
     "Synopsis\n"
     "\n"
     "  vqpost -Jd \"job_description\"\n"
     "\n"
     "Description\n"
     "\n"
     "  Assigns the description to the job.\n"},
    {"-jobaff", "schedule", "Specifies the host attribute affinity of the job.",
     "Synopsis\n"
     "\n"
     "  vqpost -jobaff \"[!|#|~]attribute_name ...\" | \"attribute([!|#|~]attribute_name ...)\" | "
     "\"[!|#|~]samehost(job_id)\" | \"[!|#|~]samecu(job_id)\"\n"
     "\n"
     "Description\n"
     "\n"
     "  Specifies the host attribute affinity of the job.\n"},
    {"-jsdl", "properties", "Submits the job described by the JSDL file.",
     "Synopsis\n"
     "\n"
     "  vqpost -jsdl file_name\n"
     "\n"
     "Description\n"
     "\n"
     "  Submits the job described by the JSDL file.\n"},
    {"-jsdl_strict", "properties",
     "Submits the job described by the JSDL file, checked strictly against the schema.",
     "Synopsis\n"
     "\n"
     "  vqpost -jsdl_strict file_name\n"
     "\n"
     "Description\n"
     "\n"
     "  Submits the job described by the JSDL file, checked strictly against the\n"
     "  schema.\n"},
    {"-qxw", "properties", "Submits the job with the qxw properties of the cluster.",
     "Synopsis\n"
     "\n"
     "  vqpost -qxw\n"
     "\n"
     "Description\n"
     "\n"
     "  Submits the job with the qxw properties of the cluster.\n"},
    {"-json", "properties", "Submits the job with the options given in the JSON file.",
     "Synopsis\n"
     "\n"
     "  vqpost -json file_name\n"
     "\n"
     "Description\n"
     "\n"
     "  Submits the job with the options given in the JSON file.\n"},
    {"-k", "properties", "Makes the job checkpointable and names its checkpoint directory.",
     "Synopsis\n"
     "\n"
     "  vqpost -k \"checkpoint_dir [init=initial_checkpoint_period] [checkpoint_period] "
     "[method=method_name]\"\n"
     "\n"
     "Description\n"
     "\n"
     "  Makes the job checkpointable and names its checkpoint directory.\n"},
    {"-K", "notify,properties", "Submits the job and waits for it to complete.",
     "Synopsis\n"
     "\n"
     "  vqpost -K\n"
     "\n"
     "Description\n"
     "\n"
     "  Submits the job and waits for it to complete.\n"},
    {"-L", "properties", "Initializes the execution environment of the job with the login shell.",
     "Synopsis\n"
     "\n"
     "  vqpost -L login_shell\n"
     "\n"
     "Description\n"
     "\n"
     "  Initializes the execution environment of the job with the login shell.\n"},
    {"-ln_mem", "resource", "Specifies the memory of the launch node of the job.",
     "Synopsis\n"
     "\n"
     "  vqpost -ln_mem mem_size\n"
     "\n"
     "Description\n"
     "\n"
     "  Specifies the memory of the launch node of the job.\n"},
    {"-ln_slots", "resource", "Specifies the slots of the launch node of the job.",
     "Synopsis\n"
     "\n"
     "  vqpost -ln_slots num_slots\n"
     "\n"
     "Description\n"
     "\n"
     "  Specifies the slots of the launch node of the job.\n"},
    {"-Lp", "schedule", "Assigns the job to the license project.",
     "Synopsis\n"
     "\n"
     "  vqpost -Lp license_project_name\n"
     "\n"
     "Description\n"
     "\n"
     "  Assigns the job to the license project.\n"},
    {"-m", "resource", "Submits the job to one of the hosts, host groups or compute units.",
     "Synopsis\n"
     "\n"
     "  vqpost -m \"host_name[@cluster_name][[!] | +[pref_level]] | host_group[[!] | "
     "+[pref_level]] | compute_unit[[!] | +[pref_level]] ...\"\n"
     "\n"
     "Description\n"
     "\n"
     "  Submits the job to one of the hosts, host groups or compute units.\n"},
    {"-M", "limit", "Sets a memory limit for all the processes of the job.",
     "Synopsis\n"
     "\n"
     "  vqpost -M mem_limit[!]\n"
     "\n"
     "Description\n"
     "\n"
     "  Sets a memory limit for all the processes of the job.\n"},
    {"-mig", "schedule", "Sets the migration threshold of the job in minutes.",
     "Synopsis\n"
     "\n"
     "  vqpost -mig migration_threshold\n"
     "\n"
     "Description\n"
     "\n"
     "  Sets the migration threshold of the job in minutes.\n"},
    {"-n", "resource", "Submits a parallel job and specifies its number of tasks.",
     "Synopsis\n"
     "\n"
     "  vqpost -n min_tasks[,max_tasks]\n"
     "\n"
     "Description\n"
     "\n"
     "  Submits a parallel job and specifies its number of tasks.\n"},
    {"-N", "notify", "Sends the job report by mail when the job finishes.",
     "Synopsis\n"
     "\n"
     "  vqpost -N\n"
     "\n"
     "Description\n"
     "\n"
     "  Sends the job report by mail when the job finishes.\n"},
    {"-Ne", "notify", "Sends the job report by mail only when the job exits.",
     "Synopsis\n"
     "\n"
     "  vqpost -Ne\n"
     "\n"
     "Description\n"
     "\n"
     "  Sends the job report by mail only when the job exits.\n"},
    {"-network", "resource", "Specifies the network resource requirements of the job.",
     "Synopsis\n"
     "\n"
     "  vqpost -network \"network_res_req\"\n"
     "\n"
     "Description\n"
     "\n"
     "  Specifies the network resource requirements of the job.\n"},
    {"-nnodes", "resource", "Specifies the number of compute nodes of the job.",
     "Synopsis\n"
     "\n"
     "  vqpost -nnodes num_nodes\n"
     "\n"
     "Description\n"
     "\n"
     "  Specifies the number of compute nodes of the job.\n"},
    {"-notify", "notify", "Requests a notification when the job reaches one of the states.",
     "Synopsis\n"
     "\n"
     "  vqpost -notify \"[exit] [done] [start] [suspend]\"\n"
     "\n"
     "Description\n"
     "\n"
     "  Requests a notification when the job reaches one of the states.\n"},
    {"-o", "io", "Appends the standard output of the job to the file.",
     "Synopsis\n"
     "\n"
     "  vqpost -o output_file\n"
     "\n"
     "Description\n"
     "\n"
     "  Appends the standard output of the job to the file.\n"},
    {"-oo", "io", "Overwrites the file with the standard output of the job.",
     "Synopsis\n"
     "\n"
     "  vqpost -oo output_file\n"
     "\n"
     "Description\n"
     "\n"
     "  Overwrites the file with the standard output of the job.\n"},
    {"-outdir", "io", "Creates the output directory of the job's output files.",
     "Synopsis\n"
     "\n"
     "  vqpost -outdir \"output_directory\"\n"
     "\n"
     "Description\n"
     "\n"
     "  Creates the output directory of the job's output files.\n"},
    {"-p", "limit", "Sets the limit of the number of processes of the whole job.",
     "Synopsis\n"
     "\n"
     "  vqpost -p process_limit\n"
     "\n"
     "Description\n"
     "\n"
     "  Sets the limit of the number of processes of the whole job.\n"},
    {"-P", "properties", "Assigns the job to the project.",
     "Synopsis\n"
     "\n"
     "  vqpost -P project_name\n"
     "\n"
     "Description\n"
     "\n"
     "  Assigns the job to the project.\n"},
    {"-pack", "pack", "Submits the jobs of a job pack file in one request.",
     "Synopsis\n"
     "\n"
     "  vqpost -pack job_submission_file\n"
     "\n"
     "Description\n"
     "\n"
     "  Submits the jobs of a job pack file in one request.\n"},
    {"-ptl", "limit", "Sets the pending time limit of the job.",
     "Synopsis\n"
     "\n"
     "  vqpost -ptl [hour:]minute\n"
     "\n"
     "Description\n"
     "\n"
     "  Sets the pending time limit of the job.\n"},
    {"-q", "properties", "Submits the job to one of the queues.",
     "Synopsis\n"
     "\n"
     "  vqpost -q \"queue_name ...\"\n"
     "\n"
     "Description\n"
     "\n"
     "  Submits the job to one of the queues.\n"},
    {"-Q", "properties", "Specifies the exit values that requeue the job automatically.",
     "Synopsis\n"
     "\n"
     "  vqpost -Q \"[exit_code ...] [EXCLUDE(exit_code ...)]\"\n"
     "\n"
     "Description\n"
     "\n"
     "  Specifies the exit values that requeue the job automatically.\n"},
    {"-r", "properties", "Makes the job rerunnable.",
     "Synopsis\n"
     "\n"
     "  vqpost -r\n"
     "\n"
     "Description\n"
     "\n"
     "  Makes the job rerunnable.\n"},
    {"-R", "resource", "Runs the job on a host that meets the resource requirement.",
     "Synopsis\n"
     "\n"
     "  vqpost -R \"res_req\" [-R \"res_req\" ...]\n"
     "\n"
     "Description\n"
     "\n"
     "  Runs the job on a host that meets the resource requirement.\n"},
    {"-rcacct", "properties", "Assigns the account name of resource connector hosts to the job.",
     "Synopsis\n"
     "\n"
     "  vqpost -rcacct \"rc_account_name\"\n"
     "\n"
     "Description\n"
     "\n"
     "  Assigns the account name of resource connector hosts to the job.\n"},
    {"-rn", "properties", "Makes the job not rerunnable.",
     "Synopsis\n"
     "\n"
     "  vqpost -rn\n"
     "\n"
     "Description\n"
     "\n"
     "  Makes the job not rerunnable.\n"},
    {"-rnc", "properties",
     "Specifies the command to run when the allocation of the job is resized.",
     "Synopsis\n"
     "\n"
     "  vqpost -rnc resize_notification_cmd\n"
     "\n"
     "Description\n"
     "\n"
     "  Specifies the command to run when the allocation of the job is resized.\n"},
    {"-s", "properties", "Sends the signal to the job when a queue-level run window closes.",
     "Synopsis\n"
     "\n"
     "  vqpost -s signal\n"
     "\n"
     "Description\n"
     "\n"
     "  Sends the signal to the job when a queue-level run window closes.\n"},
    {"-S", "limit", "Sets a per-process stack segment size limit for all the processes of the job.",
     "Synopsis\n"
     "\n"
     "  vqpost -S stack_limit\n"
     "\n"
     "Description\n"
     "\n"
     "  Sets a per-process stack segment size limit for all the processes of the\n"
     "  job.\n"},
    {"-sla", "properties", "Attaches the job to the service class.",
     "Synopsis\n"
     "\n"
     "  vqpost -sla service_class_name\n"
     "\n"
     "Description\n"
     "\n"
     "  Attaches the job to the service class.\n"},
    {"-smt", "properties", "Specifies the simultaneous multithreading mode of the job.",
     "Synopsis\n"
     "\n"
     "  vqpost -smt smt_value\n"
     "\n"
     "Description\n"
     "\n"
     "  Specifies the simultaneous multithreading mode of the job.\n"},
    {"-sp", "properties", "Specifies the user-assigned priority of the job.",
     "Synopsis\n"
     "\n"
     "  vqpost -sp priority\n"
     "\n"
     "Description\n"
     "\n"
     "  Specifies the user-assigned priority of the job.\n"},
    {"-stage", "properties", "Specifies the data staging options of the job.",
     "Synopsis\n"
     "\n"
     "  vqpost -stage "
     "\"[storage=min_size[GB]][:in=path_to_stage_in_script][:out=path_to_stage_out_script]\"\n"
     "\n"
     "Description\n"
     "\n"
     "  Specifies the data staging options of the job.\n"},
    {"-step_cgroup", "properties", "Creates a control group for each step of the job.",
     "Synopsis\n"
     "\n"
     "  vqpost -step_cgroup y | n\n"
     "\n"
     "Description\n"
     "\n"
     "  Creates a control group for each step of the job.\n"},
    {"-t", "schedule", "Specifies the termination deadline of the job.",
     "Synopsis\n"
     "\n"
     "  vqpost -t [[year:][month:]day:]hour:minute\n"
     "\n"
     "Description\n"
     "\n"
     "  Specifies the termination deadline of the job.\n"},
    {"-T", "limit", "Sets the limit of concurrent threads of the whole job.",
     "Synopsis\n"
     "\n"
     "  vqpost -T thread_limit\n"
     "\n"
     "Description\n"
     "\n"
     "  Sets the limit of concurrent threads of the whole job.\n"},
    {"-ti", "schedule", "Terminates an orphaned job at once, with -w.",
     "Synopsis\n"
     "\n"
     "  vqpost -ti\n"
     "\n"
     "Description\n"
     "\n"
     "  Terminates an orphaned job at once, with -w.\n"},
    {"-tty", "io", "Shows the output and error output of an interactive job on the terminal.",
     "Synopsis\n"
     "\n"
     "  vqpost -tty\n"
     "\n"
     "Description\n"
     "\n"
     "  Shows the output and error output of an interactive job on the terminal.\n"},
    {"-u", "notify", "Sends mail about the job to the user or address.",
     "Synopsis\n"
     "\n"
     "  vqpost -u mail_user\n"
     "\n"
     "Description\n"
     "\n"
     "  Sends mail about the job to the user or address.\n"},
    {"-U", "resource,schedule", "Runs the job in the advance reservation.",
     "Synopsis\n"
     "\n"
     "  vqpost -U reservation_ID\n"
     "\n"
     "Description\n"
     "\n"
     "  Runs the job in the advance reservation.\n"},
    {"-ul", "limit", "Passes the current user limits of the submission to the job.",
     "Synopsis\n"
     "\n"
     "  vqpost -ul\n"
     "\n"
     "Description\n"
     "\n"
     "  Passes the current user limits of the submission to the job.\n"},
    {"-v", "limit", "Sets a total process virtual memory limit for the whole job.",
     "Synopsis\n"
     "\n"
     "  vqpost -v swap_limit\n"
     "\n"
     "Description\n"
     "\n"
     "  Sets a total process virtual memory limit for the whole job.\n"},
    {"-V", nullptr, "Prints the product version to standard error and exits.",
     "Synopsis\n"
     "\n"
     "  vqpost -V\n"
     "\n"
     "Description\n"
     "\n"
     "  Prints the product version to standard error and exits.\n"},
    {"-w", "schedule", "Does not start the job until the dependency expression is true.",
     "Synopsis\n"
     "\n"
     "  vqpost -w 'dependency_expression'\n"
     "\n"
     "Description\n"
     "\n"
     "  Does not start the job until the dependency expression is true.\n"},
    {"-W", "limit", "Sets the run time limit of the job.",
     "Synopsis\n"
     "\n"
     "  vqpost -W [hour:]minute[/host_name | /host_model]\n"
     "\n"
     "Description\n"
     "\n"
     "  Sets the run time limit of the job.\n"},
    {"-wa", "properties",
     "Specifies the action to take on the job before a run limit or run window ends it.",
     "Synopsis\n"
     "\n"
     "  vqpost -wa 'signal'\n"
     "\n"
     "Description\n"
     "\n"
     "  Specifies the action to take on the job before a run limit or run window\n"
     "  ends it.\n"},
    {"-We", "limit", "Specifies an estimated run time for the job.",
     "Synopsis\n"
     "\n"
     "  vqpost -We [hour:]minute[/host_name | /host_model]\n"
     "\n"
     "Description\n"
     "\n"
     "  Specifies an estimated run time for the job.\n"},
    {"-wt", "properties",
     "Specifies how long before the job control action the warning action runs.",
     "Synopsis\n"
     "\n"
     "  vqpost -wt '[hour:]minute'\n"
     "\n"
     "Description\n"
     "\n"
     "  Specifies how long before the job control action the warning action runs.\n"},
    {"-x", "schedule", "Puts the host that runs the job into exclusive execution mode.",
     "Synopsis\n"
     "\n"
     "  vqpost -x\n"
     "\n"
     "Description\n"
     "\n"
     "  Puts the host that runs the job into exclusive execution mode.\n"},
    {"-XF", "properties", "Submits a job with SSH X11 forwarding.",
     "Synopsis\n"
     "\n"
     "  vqpost -XF\n"
     "\n"
     "Description\n"
     "\n"
     "  Submits a job with SSH X11 forwarding.\n"},
    {"-yaml", "properties", "Submits the job with the options given in the YAML file.",
     "Synopsis\n"
     "\n"
     "  vqpost -yaml file_name\n"
     "\n"
     "Description\n"
     "\n"
     "  Submits the job with the options given in the YAML file.\n"},
    {"-Zs", "properties,script",
     "Spools the job command file to a spool directory and runs the job from there.",
     "Synopsis\n"
     "\n"
     "  vqpost -Zs\n"
     "\n"
     "Description\n"
     "\n"
     "  Spools the job command file to a spool directory and runs the job from\n"
     "  there.\n"},
    {nullptr, nullptr, nullptr, nullptr},
};
