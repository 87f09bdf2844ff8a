// Batch error numbers and their texts, the calls that print them, and the
// notices printed while the library waits for the master batch daemon.
#include "batchlib/transport/errors.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "baselib/runtime/errors.h"
#include "batchlib/transport/batch_params.h"
#include "winlib/qwz_errno.h"

int zjqerrno = 0;

int *zjq_errnoAddr() {
    return &zjqerrno;
}

namespace {

// One text of the table with its message-catalogue number (the number plus
// 100); a negative catalogue number would read as an unknown number.
struct zjqErrRow {
    int catalogNum;
    const char *text;
};

// The texts of numbers 0 .. ZJQE_NERR-1, indexed by number.  Retired
// numbers keep their slot with an empty text.
const zjqErrRow zjqErrTable[] = {
    /* 0 */ {100, "No error"},
    /* 1 */ {101, "No matching job found"},
    /* 2 */ {102, "Job has not started yet"},
    /* 3 */ {103, "Job has already started"},
    /* 4 */ {104, "Job has already finished"},
    /* 5 */ {105, "Error 5"},
    /* 6 */ {106, "Dependency condition syntax error"},
    /* 7 */ {107, "Queue does not accept EXCLUSIVE jobs"},
    /* 8 */ {108, "Root job submission is disabled"},
    /* 9 */ {109, "Job is already being migrated"},
    /* 10 */ {110, "Job is not checkpointable"},
    /* 11 */ {111, "No output so far"},
    /* 12 */ {112, "No job Id can be used now"},
    /* 13 */ {113, "Queue only accepts interactive jobs"},
    /* 14 */ {114, "Queue does not accept interactive jobs"},
    /* 15 */ {115, "No user is defined in the zjq.users file"},
    /* 16 */ {116, "Unknown user"},
    /* 17 */ {117, "User permission denied"},
    /* 18 */ {118, "No such queue"},
    /* 19 */ {119, "Queue name must be specified"},
    /* 20 */ {120, "Queue has been closed"},
    /* 21 */ {121, "Not activated because queue windows are closed"},
    /* 22 */ {122, "User cannot use the queue"},
    /* 23 */ {123, "Bad host name, host group name or cluster name"},
    /* 24 */ {124, "Too many processors requested"},
    /* 25 */ {125, "No host partition defined in the system"},
    /* 26 */ {126, "No such host partition"},
    /* 27 */ {127, "No user/host group defined in the system"},
    /* 28 */ {128, "No such user/host group or cluster name"},
    /* 29 */ {129, "Host or host group is not used by the queue"},
    /* 30 */ {130, "Queue does not have enough per-user job slots"},
    /* 31 */ {131, "Current host is more suitable at this time"},
    /* 32 */ {132, "Checkpoint log is not found or is corrupted"},
    /* 33 */ {133, "Queue does not have enough per-processor job slots"},
    /* 34 */ {134, "Request from non-ZQV host rejected"},
    /* 35 */ {135, "Bad argument"},
    /* 36 */ {136, "Bad time specification"},
    /* 37 */ {137, "Start time is later than termination time"},
    /* 38 */ {138, "Bad CPU limit specification"},
    /* 39 */ {139, "Cannot exceed queue's hard limit(s)"},
    /* 40 */ {140, "Empty job"},
    /* 41 */ {141, "Signal not supported"},
    /* 42 */ {142, "Bad job name"},
    /* 43 */ {143, "The destination queue has reached its job limit"},
    /* 44 */ {144, "Job termination time cannot be in the past"},
    /* 45 */ {145, "Unknown event"},
    /* 46 */ {146, "Bad event format"},
    /* 47 */ {147, "End of file"},
    /* 48 */ {148, "Error 48"},
    /* 49 */ {149, "Error 49"},
    /* 50 */ {150, "Master batch daemon internal error"},
    /* 51 */ {151, "Server batch daemon internal error"},
    /* 52 */ {152, "Batch library internal error"},
    /* 53 */ {153, "Failed in an ZQV library call"},
    /* 54 */ {154, "System call failed"},
    /* 55 */ {155, "Cannot allocate memory"},
    /* 56 */ {156, "Batch service not registered"},
    /* 57 */ {157, "ZJQ_SHAREDIR not defined"},
    /* 58 */ {158, "Checkpoint system call failed"},
    /* 59 */ {159, "Batch daemon cannot fork"},
    /* 60 */ {160, "Batch protocol error"},
    /* 61 */ {161, "XDR encode/decode error"},
    /* 62 */ {162, "Fail to bind to an appropriate port number"},
    /* 63 */ {163, "Contacting batch daemon: Communication timeout"},
    /* 64 */ {164, "Timeout on connect call to server"},
    /* 65 */ {165, "Connection refused by server"},
    /* 66 */ {166, "Server connection already exists"},
    /* 67 */ {167, "Server is not connected"},
    /* 68 */ {168, "Unable to contact execution host"},
    /* 69 */ {169, "Operation is in progress"},
    /* 70 */ {170, "User or one of user's groups does not have enough job slots"},
    /* 71 */ {171, "Error 71"},
    /* 72 */ {172, "Bad specification for an NQS job"},
    /* 73 */ {173, ""},
    /* 74 */ {174, "Bad calendar name"},
    /* 75 */ {175, "No matching calendar found"},
    /* 76 */ {176, "No calendar defined in the system"},
    /* 77 */ {177, "Bad time expression"},
    /* 78 */ {178, "Calendar already exists"},
    /* 79 */ {179, "Calendar feature disabled"},
    /* 80 */ {180, "Cannot change job options for a running job"},
    /* 81 */ {181, "Modified parameters have not been used"},
    /* 82 */ {182, "Job cannot be run more than once"},
    /* 83 */ {183, "Unknown cluster name or cluster master"},
    /* 84 */ {184, "Job is repetitive; No action on pending job"},
    /* 85 */ {185, "Job is repetitive; Current running turn is being terminated"},
    /* 86 */ {186, "Modified parameters are being used"},
    /* 87 */ {187, "Fail to get new AFS tokens on server"},
    /* 88 */ {188, "No such event"},
    /* 89 */ {189, "No matching event found"},
    /* 90 */ {190, "No event defined in the system"},
    /* 91 */ {191, "Queue does not have enough per-host job slots"},
    /* 92 */ {192, "Error 92"},
    /* 93 */ {193, "Error 93"},
    /* 94 */ {194, "Error 94"},
    /* 95 */ {195, "Bad resource requirement syntax"},
    /* 96 */ {196, "Not enough host(s) currently eligible"},
    /* 97 */ {197, "Error 97"},
    /* 98 */ {198, "Error 98"},
    /* 99 */ {199, "Calendar used by configuration files cannot be modified"},
    /* 100 */ {200, "Calendar created by job cannot be modified"},
    /* 101 */ {201, "Can only move to top under FAIRSHARE or HOST PARTITION policy"},
    /* 102 */ {202, "No resource defined"},
    /* 103 */ {203, "Bad resource name"},
    /* 104 */ {204, "Repetitive job cannot be interactive"},
    /* 105 */ {205, "Interactive job cannot be rerunnable"},
    /* 106 */ {206, "Input file not allowed with pseudo-terminal"},
    /* 107 */ {207, ""},
    /* 108 */ {208, "Cannot find restarted or newly submitted job's submission host and host type"},
    /* 109 */ {209, "Error 109"},
    /* 110 */ {210, "User not in the specified user group"},
    /* 111 */ {211, "Operation not supported for a Interlink job"},
    /* 112 */ {212, "Permission denied for a Interlink job"},
    /* 113 */ {213, "System reserved calendar already exists"},
    /* 114 */ {214, "Cannot exceed queue's resource reservation"},
    /* 115 */ {215, "Bad host specification"},
    /* 116 */ {216, "Calendar specification error"},
    /* 117 */ {217, "Calendar in use, changing state to 'void'."},
    /* 118 */ {218, "Cyclic calendar dependency, not modified"},
    /* 119 */ {219, "Bad user group name"},
    /* 120 */ {220, "Request aborted by xvet"},
    /* 121 */ {221, "Bad exception handler syntax"},
    /* 122 */ {222, "Bad exception condition specification"},
    /* 123 */ {223, "Bad or invalid action specification"},
    /* 124 */ {224, "Has dependent jobs"},
    /* 125 */ {225, "Group exists"},
    /* 126 */ {226, "Job group does not exist"},
    /* 127 */ {227, "Job group contains jobs"},
    /* 128 */ {228, "Unknown job group control signal"},
    /* 129 */ {229, "Bad or empty job group name"},
    /* 130 */ {230, "Cannot operate on job array"},
    /* 131 */ {231, "Operation not supported for a suspended job"},
    /* 132 */ {232, "Operation not supported for a forwarded job"},
    /* 133 */ {233, "Group is in HOLD"},
    /* 134 */ {234, "Job array index error"},
    /* 135 */ {235, "Job array index too large"},
    /* 136 */ {236, "Job array does not exist"},
    /* 137 */ {237, "Void calendar cannot be modified"},
    /* 138 */ {238, "Job exists"},
    /* 139 */ {239, "Cannot operate on element job"},
    /* 140 */ {240, "Bad jobId"},
    /* 141 */ {241, "Change job name is not allowed for job array"},
    /* 142 */ {242, "Bad frame expression"},
    /* 143 */ {243, "Frame index too long"},
    /* 144 */ {244, "Frame index syntax error"},
    /* 145 */ {245, "Child process died"},
    /* 146 */ {246, "Invoker is not in specified project group"},
    /* 147 */ {247, "No host group defined in the system"},
    /* 148 */ {248, "No user group defined in the system"},
    /* 149 */ {249, "Unknown jobid index file format"},
    /* 150 */ {250, "Source file for spooling does not exist"},
    /* 151 */ {251, "Number of failed spool hosts reached max"},
    /* 152 */ {252, "Spool copy failed for this host"},
    /* 153 */ {253, "Fork for spooling failed"},
    /* 154 */ {254, "Status of spool child is not available"},
    /* 155 */ {255, "Spool child terminated with failure"},
    /* 156 */ {256, "Unable to find a host for spooling"},
    /* 157 */ {257, "Cannot get $JOB_SPOOL_DIR for this host"},
    /* 158 */ {258, "Cannot delete spool file for this host"},
    /* 159 */ {259, "Bad user priority"},
    /* 160 */ {260, "Job priority control undefined"},
    /* 161 */ {261, "Job has already been requeued"},
    /* 162 */ {262, "Remote job cannot be kill-requeued from the execution cluster"},
    /* 163 */ {263, "Array job cannot be submitted to a NQS queue"},
    /* 164 */ {264, "No message available"},
    /* 165 */ {265, "Not a regular file"},
    /* 166 */ {266, "QHB fail to create files in the directory"},
    /* 167 */ {267, "Fail to transfer data"},
    /* 168 */ {268, "Exceed the limit on data transferring of a msg"},
    /* 169 */ {269, "Cannot perform this operation on a running/waiting chunk job"},
    /* 170 */ {270, "Another qtallyd is already connected"},
    /* 171 */ {271, "Multiple first execution hosts specified"},
    /* 172 */
    {272, "Host group with only \"all\" or \"allremote\" specified as first execution host"},
    /* 173 */ {273, "Host partition specified as first execution host"},
    /* 174 */ {274, "\"others\" specified as first execution host"},
    /* 175 */ {275, "Cannot specify execution host to a remote only queue"},
    /* 176 */ {276, "Cannot submit a repetitive job to a remote only queue"},
    /* 177 */ {277, "Cannot submit a chkpnt job to a remote only queue"},
    /* 178 */ {278, "Cannot submit a job with exceptions to a remote only queue"},
    /* 179 */ {279, "Cannot submit a job with time events to a remote only queue"},
    /* 180 */ {280, "Too few processors requested"},
    /* 181 */
    {281,
     "Only the following parameters can be used to modify a running job: -c, -M, -W, -o, -e, -r, "
     "-We, -We+, -Wep, -rnc, -v, -oo, -eo, -Jd"},
    /* 182 */ {282, "Cannot modify the parameters of a remote running job"},
    /* 183 */
    {283, "You must set ZJQ_JOB_CPULIMIT in zqv.conf to modify the CPU limit of a running job"},
    /* 184 */
    {284, "You must set ZJQ_JOB_MEMLIMIT in zqv.conf to modify the memory limit of a running job"},
    /* 185 */
    {285,
     "No error file specified before job dispatch. Error file does not exist, so error file name "
     "cannot be changed"},
    /* 186 */ {286, "The host is locked by master HXD"},
    /* 187 */ {287, "The action warning time is not valid"},
    /* 188 */ {288, "You must specify both a warning action and an action warning time"},
    /* 189 */ {289, "Dependent job arrays must be the same size"},
    /* 190 */ {290, "Not enough slots in the specified time window"},
    /* 191 */ {291, "Reservation ID is not valid"},
    /* 192 */
    {292,
     "The maximum number of reservation IDs for the 'system' or the specified user or group has "
     "been reached. The ZQV administrator must delete some of the reservation IDs"},
    /* 193 */ {293, "No hosts exported"},
    /* 194 */ {294, "You do not have permission to do this operation"},
    /* 195 */
    {295,
     "The host was closed by the a cluster administrator or a remote host group administrator. The "
     "host can only be re-opened by the remote cluster administrator or remote host group "
     "administrator."},
    /* 196 */ {296, "Suspended by the user"},
    /* 197 */ {297, "Suspended by the administrator"},
    /* 198 */ {298, "Not a local host"},
    /* 199 */ {299, "The host's lease is not active"},
    /* 200 */
    {300, "The resource reservation specifies hosts that are not accessible from this queue"},
    /* 201 */ {301, "None of the specified hosts are exported"},
    /* 202 */ {302, "Specified hosts or host groups do not belong to the advance reservation"},
    /* 203 */ {303, "Operation failed because there is no connection to the remote cluster"},
    /* 204 */ {304, "The operation could exceed configured general resource limits"},
    /* 205 */ {305, "Cannot submit a job with special topology requirement to a preemptive queue"},
    /* 206 */
    {306, "Cannot submit a job with special topology requirement to a queue with slot reservation"},
    /* 207 */
    {307, "Cannot submit a job with special topology requirement to a queue with backfill"},
    /* 208 */ {308, "The specified reservation policy does not exist"},
    /* 209 */ {309, "Only root and ZQV administrator can create advance reservations"},
    /* 210 */ {310, "You do not have permission to create reservations"},
    /* 211 */ {311, "You do not have permission to create reservations on the hosts you specified"},
    /* 212 */
    {312,
     "You do not have permission to create advance reservations for the time window you specified"},
    /* 213 */
    {313, "You do not have permission to create advance reservations for the feature is disabled."},
    /* 214 */ {314, "There no general limit defined in zjq.resources"},
    /* 215 */ {315, "There no resource usage"},
    /* 216 */ {316, "Convert limit data error"},
    /* 217 */ {317, "No host meets the requested resource requirements"},
    /* 218 */ {318, "Cannot modify job group on element of job array"},
    /* 219 */ {319, "Cannot combine modify job group or service class option with others"},
    /* 220 */ {320, "Service class does not exist"},
    /* 221 */ {321, "Modify job group for job in service class is not supported"},
    /* 222 */ {322, "User or user group is not a member of the specified service class"},
    /* 223 */ {323, "There is no exceptional host found"},
    /* 224 */ {324, "The warning action (signal) is not valid"},
    /* 225 */ {325, "Extsched option syntax error"},
    /* 226 */ {326, "Remote only queues don't accept SLA submission"},
    /* 227 */ {327, "Cannot modify service class on element of job array"},
    /* 228 */ {328, "Modify service class for job in job group is not supported"},
    /* 229 */ {329, "Pending job threshold reached"},
    /* 230 */ {330, "System concurrent job query exceeded. Try again later."},
    /* 231 */ {331, "Feature not enabled"},
    /* 232 */ {332, "Host is already a member of group."},
    /* 233 */ {333, "Host is not a dynamic host."},
    /* 234 */ {334, "Host was not added with vqcontrol hghostadd."},
    /* 235 */ {335, "Cannot create job info file"},
    /* 236 */
    {336, "Cannot change rusage to a new || (or) expression after the job was dispatched"},
    /* 237 */ {337, "Bad host group name"},
    /* 238 */ {338, "Bad host name"},
    /* 239 */ {339, "Operation not supported for desktop cluster"},
    /* 240 */
    {340, "The status of its parent cadenza job or cadenza job group or kzm status is not normal"},
    /* 241 */ {341, "Partition has no cpu allocated"},
    /* 242 */
    {342,
     "You cannot submit an online job to this partition. You can only submit online jobs to an "
     "ONLINE type partition"},
    /* 243 */
    {343,
     "You cannot submit a batch job to this partition. You can only submit batch jobs to a BATCH "
     "type partition"},
    /* 244 */ {344, ""},
    /* 245 */ {345, ""},
    /* 246 */ {346, "Operation is not allowed for Cadenza job"},
    /* 247 */ {347, "The begin time is not later than current time"},
    /* 248 */ {348, "The end time is not later than current time"},
    /* 249 */ {349, "Bad regular expression"},
    /* 250 */ {350, "Cannot add/delete host dynamically to a host group having regular expression"},
    /* 251 */ {351, "Host group has no member"},
    /* 252 */ {352, "No such application profile"},
    /* 253 */ {353, "Processor request rejected by application profile"},
    /* 254 */ {354, "Application profile proclimit rejected by queue"},
    /* 255 */ {355, "Application profile name is too long"},
    /* 256 */ {356, "Application profile level limits cannot exceed queue's hard limit(s)"},
    /* 257 */ {357, "Cannot remove default application profile"},
    /* 258 */
    {358, "There is currently no work running. This host will open when workload is submitted"},
    /* 259 */ {359, "Host is a remote host. Remote hosts cannot be added to a local host group."},
    /* 260 */ {360, "Exclusive SLA only accepts exclusive job"},
    /* 261 */ {361, "Specified SLA only accepts non-exclusive job"},
    /* 262 */
    {362,
     "Performance metric sampling has already been started. Use setperiod to reset sampling "
     "period, or use stop to stop it."},
    /* 263 */ {363, "Performance metric sampling has not been started."},
    /* 264 */ {364, "Current sampling period has already been set to %%s,seconds. Ignored..."},
    /* 265 */ {365, "Default Spool Directory is disabled"},
    /* 266 */ {366, "Job is in an absolute priority enabled queue.  Cannot vqfront/vqback."},
    /* 267 */ {367, "Job is not in an absolute priority enabled queue"},
    /* 268 */ {368, "Incorrect absolute priority value string"},
    /* 269 */ {369, "Either system APS priority or ADMIN factor must be defined for this job"},
    /* 270 */ {370, "Jobs cannot belong to both an SLA and an APS queue for which FS is a factor"},
    /* 271 */ {371, "Cannot combine -aps with other options"},
    /* 272 */ {372, "The ADMIN factor or system APS value specified is out of range"},
    /* 273 */ {373, "ADMIN factors and system APS values cannot be set to zero"},
    /* 274 */ {374, "VXD port number unknown"},
    /* 275 */ {375, "VXD time out"},
    /* 276 */ {376, "VXD I/O error"},
    /* 277 */ {377, "VXD internal failure"},
    /* 278 */ {378, "Cannot run outside ZQV"},
    /* 279 */ {379, "Validation failed due to incorrect job ID or job index"},
    /* 280 */ {380, "Validation failed due to incorrect host selection"},
    /* 281 */ {381, "Validation failed due to incorrect user"},
    /* 282 */ {382, "Failed while executing tasks"},
    /* 283 */ {383, "Failed while waiting for tasks to finish"},
    /* 284 */ {384, ""},
    /* 285 */ {385, "Integrity check of submitted command failed"},
    /* 286 */ {386, "Distributed Application Framework disabled"},
    /* 287 */ {387, "Bad runtime specification"},
    /* 288 */ {388, "RUNLIMIT: Cannot exceed RUNTIME*JOB_RUNLIMIT_RATIO"},
    /* 289 */ {389, "RUNTIME: Cannot exceed the hard runtime limit in the queue"},
    /* 290 */ {390, "RUNLIMIT: Is not set by command line"},
    /* 291 */ {391, "Current working directory name too long"},
    /* 292 */ {392, "Job group limit must be less or equal to the limit of the parent group"},
    /* 293 */
    {393,
     "Cannot set job group limit because there is at least one child group that has higher limit, "
     "or has no limit at all"},
    /* 294 */ {394, "You must specify a job array end index"},
    /* 295 */
    {395, "You must set ZJQ_MOD_ALL_JOBS=y in zqv.conf to modify the run time of a running job"},
    /* 296 */ {396, "ZJQ_SUCCESS_EXIT_VALUES value should be an integer between 0-255"},
    /* 297 */ {397, "ZJQ_SUCCESS_EXIT_VALUES value is repeated"},
    /* 298 */ {398, "ZJQ_SUCCESS_EXIT_VALUES has no valid values"},
    /* 299 */ {399, "Requeue exit value is not an integer between 0-255"},
    /* 300 */ {400, "Requeue exit value is repeated"},
    /* 301 */ {401, "Requeue exit value with \"all\""},
    /* 302 */ {402, "Requeue exit value without \"all\""},
    /* 303 */ {403, "No valid requeue exit values"},
    /* 304 */ {404, "No matching job group found"},
    /* 305 */ {405, "Non-consumable resource in the RUSAGE section"},
    /* 306 */ {406, "Bad syntax in Advance Reservation -exec option string"},
    /* 307 */ {407, "Unknown Advance Reservation event type"},
    /* 308 */ {408, "Pre- and Post-Advance Reservation commands cannot have postive offsets"},
    /* 309 */
    {409,
     "In user created Advance Reservations, a pre- command cannot start before the Advance "
     "Reservation start time"},
    /* 310 */
    {410, "At most one pre- command and one post- command is permitted for an Advance Reservation"},
    /* 311 */ {411, "Advance reservation ID is not valid"},
    /* 312 */ {412, "Only recurring advance reservations can be disabled"},
    /* 313 */ {413, "Cannot modify an active advance reservation"},
    /* 314 */ {414, "Host slots are not available"},
    /* 315 */ {415, "Not enough resources are available to modify the time window"},
    /* 316 */
    {416,
     "When using a resource requirement string (-R) to add resources to an advance reservation, "
     "you must also specify the number of resources required (-n)"},
    /* 317 */
    {417, "An advance reservation must have at least one slot. Cannot remove requested slots."},
    /* 318 */ {418, "Cannot switch between recurring and non-recurring reservations"},
    /* 319 */ {419, "Cannot specify -n for a system advance reservation"},
    /* 320 */ {420, "The disable string specified by -td is not valid"},
    /* 321 */ {421, "The specified reservation name exists in the system"},
    /* 322 */ {422, "The specified reservation name is not valid"},
    /* 323 */ {423, "Cannot change the start time of an active reservation"},
    /* 324 */ {424, "The specified reservation name is referenced by a job"},
    /* 325 */ {425, "The reservation is already disabled for the specified period"},
    /* 326 */ {426, "A recurring reservation cannot be disabled while it is active"},
    /* 327 */
    {427,
     "None of the specified hosts or host groups belongs to the reservation. Cannot modify the "
     "reservation."},
    /* 328 */ {428, "Resource requirement string is valid"},
    /* 329 */ {429, "Resource requirement string is invalid"},
    /* 330 */
    {430, "Jobs are occupying slots of the advance reservation. Cannot remove requested slots."},
    /* 331 */
    {431,
     "The checkpoint directory including CHKPNTDIR and jobid is longer than 4094 bytes, the job "
     "will be rejected"},
    /* 332 */ {432, "You cannot modify advance reservations in remote clusters"},
    /* 333 */
    {433, "Requeue exit value must be enclosed in parenthesis following the keyword EXCLUDE"},
    /* 334 */ {434, "A reservation cannot be disabled for a date in the past"},
    /* 335 */
    {435,
     "Cannot combine -Un with other options when removing a job from an open advance reservation"},
    /* 336 */
    {436,
     "Cannot remove a started job from an open advance reservation while the reservation is "
     "active"},
    /* 337 */ {437, "Invalid time expression: must specify day for both start and end time"},
    /* 338 */
    {438,
     "Error in rusage section: Job-level resource requirement values must satisfy limits set by "
     "the queue-level resource requirement values"},
    /* 339 */
    {439,
     "Error in rusage section: Application-level resource requirement values must satisfy limits "
     "set by the queue-level resource requirement values"},
    /* 340 */ {440, "All hosts specified in -m are not used by the queue"},
    /* 341 */ {441, "An integer must follow an open bracket"},
    /* 342 */ {442, "An end index must follow a dash or colon"},
    /* 343 */ {443, "Integers must come before and after the comma"},
    /* 344 */ {444, "Incorrect condensed host specification"},
    /* 345 */ {445, "The start index cannot be greater than the end index"},
    /* 346 */ {446, "The index must be fewer than 10 digits"},
    /* 347 */ {447, "You specified an end index that has fewer digits than the start index"},
    /* 348 */
    {448,
     "The end index you specified has more prefix numbers (zeroes) than that of the start index"},
    /* 349 */ {449, "Index must be an integer or a range"},
    /* 350 */
    {450,
     "When you open or close a host as a host group administrator, you must use the option -C to "
     "add a comment that indicates why you are opening or closing the host."},
    /* 351 */ {451, "The first execution hosts specified by -m are not used by the queue"},
    /* 352 */ {452, "Job has not started yet"},
    /* 353 */ {453, "Accumulated run time of the job is not available"},
    /* 354 */ {454, "SSH feature can only be used for interactive job"},
    /* 355 */ {455, "Run time specification is less than the accumulated run time"},
    /* 356 */ {456, "Job notify command must be less than 4096"},
    /* 357 */ {457, "Job is not resizable"},
    /* 358 */ {458, "Incorrect host specified for release"},
    /* 359 */ {459, "Error 343"},
    /* 360 */ {460, "Cannot release all slots from the first execution host"},
    /* 361 */ {461, "Request rejected. There is a resize request in progress"},
    /* 362 */ {462, "Incorrect number of slots specified"},
    /* 363 */ {463, "No pending resize request"},
    /* 364 */ {464, "Specified hosts not part of the job's allocation"},
    /* 365 */ {465, "No slots released"},
    /* 366 */ {466, "Cannot resize a vqforce job"},
    /* 367 */ {467, "Resizable job feature is disabled in ZAN-enabled SLA"},
    /* 368 */ {468, "Job's execution host does not support the resizable feature"},
    /* 369 */ {469, "Application profile does not allow resizable job"},
    /* 370 */ {470, "Cannot add/remove \"lost and found\" hosts"},
    /* 371 */ {471, "Cannot resize job while first host is \"lost and found\""},
    /* 372 */ {472, "Invalid host name"},
    /* 373 */ {473, "A proper application profile is required by an auto-resizable job"},
    /* 374 */ {474, "Cannot resize job because there is a pending resize request"},
    /* 375 */
    {475,
     "You cannot specify a number of hosts with -m option that exceeds the value of "
     "ZJQ_MAX_ASKED_HOSTS_NUMBER in zqv.conf"},
    /* 376 */
    {476,
     "ENABLE_HOST_INTERSECTION has been enabled but there is no valid intersection among advance "
     "reservation, user-specified hosts (vqpost -m), and queue-specified hosts"},
    /* 377 */
    {477, "The first execution hosts specified by -m are not used by advance reservation"},
    /* 378 */ {478, "Qdealer internal error"},
    /* 379 */ {479, "Qdealer database library internal error"},
    /* 380 */ {480, "Qdealer could not access the database"},
    /* 381 */ {481, "Qdealer could not access the qhubd"},
    /* 382 */ {482, "The BES server returned an error"},
    /* 383 */ {483, "This operation is not supported for BES jobs"},
    /* 384 */ {484, "You requested feature with an error in the project name"},
    /* 385 */ {485, "The end time is not later than start time"},
    /* 386 */
    {486,
     "The host already belongs to a host group. Host groups generated by a host partition cannot "
     "have overlapping hosts."},
    /* 387 */
    {487, "The application level compound resource requirement causes slot requirements conflict"},
    /* 388 */
    {488, "The queue level compound resource requirement causes slot requirements conflict"},
    /* 389 */ {489, "Resizable job cannot have compound or alternative resource requirements"},
    /* 390 */ {490, "Compute units cannot have overlapping hosts"},
    /* 391 */ {491, "The compute unit cannot contain other compute units"},
    /* 392 */ {492, "The compute unit cannot contain a host or host group as a member"},
    /* 393 */ {493, "Only the lowest level compute units are allowed to add hosts as a member"},
    /* 394 */
    {494, "You cannot modify a compute unit resource requirement when a job is already running"},
    /* 395 */
    {495, "A compute unit resource requirement cannot be specified for auto resizable jobs"},
    /* 396 */ {496, "No COMPUTE_UNIT_TYPES are specified in zjq.params"},
    /* 397 */ {497, "No compute unit defined in zjq.hosts"},
    /* 398 */ {498, "No such compute unit defined in zjq.hosts"},
    /* 399 */
    {499, "The queue must have EXCLUSIVE=CU configured to accept exclusive compute unit jobs"},
    /* 400 */
    {500,
     "The queue is not configured to accept this level of exclusive compute unit jobs in parameter "
     "EXCLUSIVE (zjq.queues)"},
    /* 401 */ {501, "Job cannot be switched due to the exclusive compute unit requirement"},
    /* 402 */ {502, "Job level compound resource requirement causes slot requirements conflict"},
    /* 403 */
    {503,
     "\"||\" is used in rusage[] for the queue resource requirement. It is in conflict with the "
     "job or application level compound resource requirement"},
    /* 404 */
    {504, "balance and min_task_per_cu cannot both be used in a compute unit resource requirement"},
    /* 405 */ {505, "TS jobs cannot use compound resource requirement (application level)"},
    /* 406 */ {506, "TS jobs cannot use compound resource requirement (queue level)"},
    /* 407 */
    {507,
     "Job dependency conditions using a job name or job name wild-card exceed limitation set by "
     "MAX_JOB_NAME_DEP in zjq.params"},
    /* 408 */
    {508,
     "is waiting for the remote cluster to synchronize. This could take approximately 3 minutes."},
    /* 409 */
    {509,
     "Error in rusage section: The merged job-level and application-level rusage value is outside "
     "the range set by RESRSV_LIMIT defined in zjq.queues"},
    /* 410 */ {510, "Job description too long"},
    /* 411 */ {511, "-sim simulation submission options cannot be used in non-simulation mode"},
    /* 412 */ {512, "The value of runtime simulation job submission option is incorrect"},
    /* 413 */ {513, "The value of cputime simulation job submission option is incorrect"},
    /* 414 */ {514, "The value of maxmem simulation job submission option is incorrect"},
    /* 415 */ {515, "The value of exitstatus simulation job submission option is incorrect"},
    /* 416 */ {516, "Incorrect syntax in -sim simulation job submission options"},
    /* 417 */ {517, "Include the -sim option when submitting a job using ZQV Simulator"},
    /* 418 */ {518, "Slot pool queue does not have enough job slots"},
    /* 419 */ {519, "Guaranteed resource pool does not exist"},
    /* 420 */ {520, "Guarantee SLA and user mismatch"},
    /* 421 */ {521, "Guarantee SLA and queue mismatch"},
    /* 422 */ {522, "Guarantee SLA and application profile mismatch"},
    /* 423 */ {523, "Guarantee SLA and project mismatch"},
    /* 424 */ {524, "Guarantee SLA and user fairshare group mismatch"},
    /* 425 */ {525, "Guarantee SLA cannot access queue due to queue and user fairshare mismatch"},
    /* 426 */ {526, "SLA is not a guarantee type SLA"},
    /* 427 */ {527, "Job cannot access guarantee SLA"},
    /* 428 */
    {528,
     "This operation requires changing the attached guarantee type SLA. This is not permitted once "
     "the job has started"},
    /* 429 */ {529, "This operation is not allowed for guarantee type SLAs"},
    /* 430 */ {530, "vqlive request partially succeeded"},
    /* 431 */ {531, "vqlive request rejected"},
    /* 432 */ {532, ""},
    /* 433 */
    {533, "The number of job requests in one pack exceeds the limitation set by ZJQ_MAX_PACK_JOBS"},
    /* 434 */ {534, "Pack submission disabled by ZJQ_MAX_PACK_JOBS in zqv.conf"},
    /* 435 */ {535, "Guarantee SLA and license project mismatch"},
    /* 436 */ {536, "Job requests both project mode and cluster mode Seatkeeper resources"},
    /* 437 */ {537, "Performance metrics logging is already enabled"},
    /* 438 */ {538, "reserved"},
    /* 439 */ {539, "Operation not supported for ZQV/QKW execution cluster"},
    /* 440 */ {540, "The destination queue does not include cluster where job is forwarded"},
    /* 441 */ {541, "The hostname exists in more than one cluster"},
    /* 442 */ {542, "Bad host specification: The hostname exists in more than one cluster"},
    /* 443 */
    {543, "Job is being forced to run or forward, job control commands are disabled for now"},
    /* 444 */ {544, "Cannot force job to run on leased host in ZQV/QKW mode"},
    /* 445 */ {545, "The specified hosts in vqforce must all belong to the same cluster"},
    /* 446 */ {546, "Bad host specification: local cluster name cannot be specified"},
    /* 447 */
    {547,
     "Keyword others must be specified with at least one local (or leased) host name or host "
     "group"},
    /* 448 */
    {548, "You must specify a host name or a host group name. You cannot specify a cluster name"},
    /* 449 */ {549, "Execution cluster cannot be changed for a forwarded job"},
    /* 450 */ {550, ""},
    /* 451 */ {551, "Cluster name specified as first execution host"},
    /* 452 */ {552, "Bad host format"},
    /* 453 */ {553, "qhubd is restarting. Cannot process reconfig command"},
    /* 454 */ {554, "qhubd is using duplicate event log. Cannot support parallel restart"},
    /* 455 */ {555, "Encounter file reading boundary"},
    /* 456 */ {556, "Do not support parallel qhubd restart on windows"},
    /* 457 */ {557, "Host, host group, or cluster cannot be used by this queue"},
    /* 458 */ {558, "Cannot modify the number of processors for a forwarded job"},
    /* 459 */ {559, "Host name or host group name is not valid"},
    /* 460 */ {560, "Remote host or hostgroup cannot be used in vqlines -m option"},
    /* 461 */ {561, "Job has already been forwarded to this cluster"},
    /* 462 */ {562, "Cannot combine -m <cluster_name> with other options"},
    /* 463 */ {563, "No matching job found"},
    /* 464 */ {564, "Queue is not configured to forward jobs to this cluster"},
    /* 465 */ {565, "Hosts requested do not belong to the cluster"},
    /* 466 */ {566, "Job is being returned from the remote cluster."},
    /* 467 */
    {567,
     "Using vqforce to run a job with compound resource requirements on a remote cluster is not "
     "supported."},
    /* 468 */ {568, "Job is being requeued."},
    /* 469 */ {569, "Cannot use a cluster name with other names."},
    /* 470 */
    {570,
     "The specified log directory for query diagnosis does not exist or has no write permission."},
    /* 471 */ {571, "The specified duration for query diagnosis is not valid."},
    /* 472 */ {572, "Job is being killed."},
    /* 473 */ {573, "This command cannot be embedded within vqpost."},
    /* 474 */ {574, "Create new job data failed in query qhubd"},
    /* 475 */ {575, "New job refresh is not enabled"},
    /* 476 */ {576, "Remote host is not supported"},
    /* 477 */ {577, "Flexiplex job cannot use compound or alternatve resource requirement"},
    /* 478 */ {578, "Flexiplex job cannot use multiphase memory reservation"},
    /* 479 */ {579, "Flexiplex job cannot use duration in memory reservation"},
    /* 480 */ {580, "The host you specified does not exist"},
    /* 481 */ {581, "No hosts in the cluster"},
    /* 482 */ {582, "Incorrect provision ID"},
    /* 483 */ {583, "Incorrect provision Job ID"},
    /* 484 */ {584, "No provision requests in the cluster"},
    /* 485 */ {585, "No hosts in the cluster"},
    /* 486 */ {586, "The virtual machine you specified does not exist"},
    /* 487 */ {587, "No Flexiplex template requests found"},
    /* 488 */ {588, "No Flexiplex templates found in the cluster"},
    /* 489 */ {589, "The Flexiplex template you specified does not exist"},
    /* 490 */ {590, "Incorrect parameter"},
    /* 491 */ {591, "Cannot operate on hosts in the Provisioning state"},
    /* 492 */ {592, "Cannot operate on hosts in the Saved state"},
    /* 493 */ {593, "Cannot operate on hosts waiting for the server batch daemon to start up"},
    /* 494 */ {594, "Flexiplex jobs cannot be resizable jobs"},
    /* 495 */ {595, "Cannot specify virtual machines"},
    /* 496 */ {596, "Flexiplex jobs cannot be chunk jobs"},
    /* 497 */ {597, "Cannot combine vyq_vmaction with Flexiplex physical machine jobs"},
    /* 498 */ {598, "Cannot modify the Flexiplex job because it is running on a virtual machine"},
    /* 499 */
    {599,
     "Cannot modify the Flexiplex jobs because the job is waiting for a virtual machine to be "
     "restored"},
    /* 500 */
    {600, "Cannot modify the Flexiplex job to be a non-Flexiplex job after the job is running"},
    /* 501 */
    {601,
     "Error in the rusage section: The job-level resource requirement (mem) round-up value exceeds "
     "the limit set by the queue-level resource requirement (mem) value"},
    /* 502 */
    {602,
     "Error in the rusage section: The application-level resource requirement (mem) round-up value "
     "exceeds the limit set by the queue-level resource requirement (mem) value"},
    /* 503 */
    {603,
     "The default memory requirement value (VYQ_DEFAULT_JOB_MEMSIZE) is outside the range set by "
     "RESRSV_LIMIT defined in zjq.queues"},
    /* 504 */
    {604,
     "Error in the rusage section: The job-level resource requirement (mem) value exceeds the "
     "largest memory size in VYQ_VM_MEMSIZE_DEFINED"},
    /* 505 */
    {605,
     "Error in the rusage section: The application-level resource requirement (mem) value exceeds "
     "the largest memory size in VYQ_VM_MEMSIZE_DEFINED"},
    /* 506 */
    {606,
     "Error in the rusage section: The queue-level resource requirement (mem) value exceeds the "
     "largest memory size in VYQ_VM_MEMSIZE_DEFINED"},
    /* 507 */ {607, "Not a Flexiplex job"},
    /* 508 */ {608, "No template specified"},
    /* 509 */
    {609, "Cannot modify the non-Flexiplex job to be a Flexiplex job after the job is running"},
    /* 510 */ {610, "Cannot modify Flexiplex job options after the job is running"},
    /* 511 */ {611, "Flexiplex template name was not requested at the job level"},
    /* 512 */ {612, "Not a Flexiplex VM job"},
    /* 513 */ {613, "Flexiplex is not enabled"},
    /* 514 */ {614, "The virtual machines cannot be specified with other machine types"},
    /* 515 */ {615, "The pure hypervisors cannot be specified with other machine types"},
    /* 516 */ {616, "Cannot operate on the job because it is already saved into a disk image"},
    /* 517 */ {617, "Cannot operate on non-Flexiplex hosts"},
    /* 518 */ {618, "Cannot restore the virtual machine on a non-hypervisor host"},
    /* 519 */ {619, "Cannot restore the virtual machine due to different resource group"},
    /* 520 */
    {620, "Cannot restore the virtual machine due to insufficient memory or number of CPUs"},
    /* 521 */ {621, "Cannot restore the virtual machine because the virtual machine is not found"},
    /* 522 */ {622, "Unable to restore the virtual machine"},
    /* 523 */ {623, "Other workload is on the virtual machine"},
    /* 524 */ {624, "Cannot specify a pure hypervisor"},
    /* 525 */ {625, "Unable to provision the physical or virtual machine"},
    /* 526 */ {626, "Cannot specify Flexiplex hosts together with non-Flexiplex hosts"},
    /* 527 */ {627, "Xident is invalid for query qhubd, wait new query qhubd startup"},
    /* 528 */
    {628,
     "Job is not forwarded pending job. Use vqrecycle -p only to recall forwarded pending jobs."},
    /* 529 */ {629, "This option cannot be used for a Interlink checkpointable job."},
    /* 530 */ {630, "Incorrect virtual machine preemption action syntax"},
    /* 531 */ {631, "Flexiplex jobs cannot be switched while being migrated"},
    /* 532 */
    {632,
     "Cannot change a resource requirement for a forwarded job in ZQV/QKW to a compound or "
     "alternative resource requirement"},
    /* 533 */
    {633, "Job level alternative resource requirement causes slots requirements conflict"},
    /* 534 */
    {634,
     "The application level alternative resource requirement causes slots requirements conflict"},
    /* 535 */
    {635, "The queue level alternative resource requirement causes slots requirements conflict"},
    /* 536 */ {636, "TS jobs cannot use alternative resource requirement (application level)"},
    /* 537 */ {637, "TS jobs cannot use alternative resource requirement (queue level)"},
    /* 538 */
    {638,
     "\"||\" is used in rusage[] for the queue resource requirement. It is in conflict with the "
     "job or application level alternative resource requirement"},
    /* 539 */
    {639,
     "Using vqforce to run a job with alternative resource requirements on a remote cluster is not "
     "supported"},
    /* 540 */
    {640,
     "Resizable jobs cannot belong to queues with compound or alternatve resource requirements"},
    /* 541 */ {641, "Job is locked while being modified. Try again later"},
    /* 542 */
    {642, "Cannot use QLK vqalter on a remote cluster that is running ZQV versions prior to 9.1"},
    /* 543 */ {643, "Parameter is not allowed to be modified on forwarded job"},
    /* 544 */ {644, "Cannot determine the remote execution host"},
    /* 545 */ {645, "Cannot specify preference for excluded clusters with the -clusters option"},
    /* 546 */
    {646, "Cannot use all with others when specifying clusters with the -clusters option"},
    /* 547 */ {647, "Excluded clusters cannot be used without all when using the -clusters option"},
    /* 548 */ {648, "The net cluster list is empty"},
    /* 549 */ {649, "Cannot use -m with -clusters"},
    /* 550 */ {650, "Cannot specify duplicate cluster names with the -clusters option"},
    /* 551 */
    {651,
     "The advance reservation does not belong to the clusters specified with the -clusters option"},
    /* 552 */ {652, "Cluster name specified with the -clusters option is not valid"},
    /* 553 */
    {653,
     "Cluster name specified with the -clusters option is not defined in the queue for the "
     "forwarding clusters"},
    /* 554 */
    {654, "Cannot use others alone. Specify at least one cluster name with the -clusters option"},
    /* 555 */ {655, "ZQV/QKW does not support -clusters|-clustersn option"},
    /* 556 */ {656, "vqalter -clusters|-clustersn only supports local pending job"},
    /* 557 */
    {657,
     "Cannot specify a local cluster alone with the -clusters option when using a remote-only "
     "queue"},
    /* 558 */
    {658,
     "Cannot change the job's effective resource requirement to compound resource requirement "
     "after the job was dispatched"},
    /* 559 */
    {659,
     "Cannot change the job's effective resource requirement to alternative resource requirement "
     "after the job was dispatched"},
    /* 560 */
    {660,
     "Cannot change the job's effective resource requirement from compound to simple after the job "
     "was dispatched"},
    /* 561 */ {661, "Cannot modify execution host specification for a forwarded job"},
    /* 562 */ {662, "Cannot modify queue for a forwarded job"},
    /* 563 */ {663, "Cannot modify dependency condition for a forwarded job"},
    /* 564 */ {664, "Cannot modify service class for a forwarded job"},
    /* 565 */ {665, "No seatkeeper resource found in rusage"},
    /* 566 */
    {666, "Master host or master candidate host in ZQV/QKW submission cluster cannot run job"},
    /* 567 */ {667, "Remote queue cannot accept job"},
    /* 568 */
    {668, "Job requests both fast dispatch project mode and project mode Seatkeeper resources"},
    /* 569 */
    {669,
     "Cannot specify the remote cluster name with the -m option in Inter-link or Single-Cluster "
     "mode"},
    /* 570 */
    {670,
     "Resource requirement values for the job must be within the limits set by the queue-level "
     "resource requirement values"},
    /* 571 */
    {671, "The rusage value for the job is outside the range set by RESRSV_LIMIT in zjq.queues"},
    /* 572 */ {672, "More than one virtual machine cannot be requested"},
    /* 573 */ {673, "Cannot specify the keyword \"none\" with Flexiplex template names"},
    /* 574 */ {674, "The Flexiplex templates you specified cannot provision the virtual machines"},
    /* 575 */ {675, "The Flexiplex templates you specified cannot provision the physical machines"},
    /* 576 */ {676, "Cannot specify the keyword \"any\" with Flexiplex template names"},
    /* 577 */
    {677,
     "Other Flexiplex options cannot be combined when the Flexiplex template name \"none\" is "
     "specified"},
    /* 578 */
    {678,
     "Other Flexiplex options cannot be combined when the Flexiplex template name is being "
     "removed"},
    /* 579 */ {679, "The Flexiplex job's templates cannot provision the virtual machines"},
    /* 580 */ {680, "The Flexiplex job's templates cannot provision the physical machines"},
    /* 581 */
    {681, "The preemption action for the virtual machine was not requested at the job level"},
    /* 582 */
    {682,
     "Cannot modify the Flexiplex job resource requirement after the job is running or the job is "
     "saved"},
    /* 583 */ {683, "ZQV_VLX_NETWORK_NUM is not configured"},
    /* 584 */ {684, "Bad network requirement syntax"},
    /* 585 */ {685, "Invalid type in network requirement"},
    /* 586 */ {686, "Protocol name is not valid in network requirement"},
    /* 587 */ {687, "Cannot speicify instance for WXQ job in IP mode"},
    /* 588 */ {688, "Network usage is not valid in network requirement"},
    /* 589 */ {689, "Window instance is not valid in network requirement"},
    /* 590 */ {690, "Bad keyword in network requirement"},
    /* 591 */ {691, "Specified protocol count for network requirement is out of range"},
    /* 592 */ {692, "Mode is not valid in network requirement"},
    /* 593 */ {693, "Network dedicated usage cannot be used together with IP mode"},
    /* 594 */ {694, "Cannot force a job with network requirement to run"},
    /* 595 */ {695, "Cannot change running job's network requirement"},
    /* 596 */ {696, "Cannot resize a job with network requirement"},
    /* 597 */ {697, "Cannot exceed queue MAX_PROTOCOL_INSTANCES"},
    /* 598 */
    {698,
     "The queue must have EXCLUSIVE configured to accept an affinity job with the exclusive "
     "\"alljobs\" requirement"},
    /* 599 */ {699, "Incorrect vqreshape request for affinity job"},
    /* 600 */ {700, "WXQ job cannot be checkpointed"},
    /* 601 */ {701, "Cannot exceed cluster MAX_PROTOCOL_INSTANCES"},
    /* 602 */ {702, "No such global policy name"},
    /* 603 */ {703, "No such global fairshare participant cluster"},
    /* 604 */ {704, "No global fairshare defined in the system"},
    /* 605 */ {705, "This cluster is not QRD cluster"},
    /* 606 */ {706, "This host is not master candidate"},
    /* 607 */ {707, "Unknown QRD cluster name"},
    /* 608 */ {708, "Job can be found but only in the zombie list"},
    /* 609 */ {709, "VYQ virtual machine checkpoint job must be rerunnable"},
    /* 610 */ {710, "VYQ virtual machine checkpoint job can not be regular checkpointable"},
    /* 611 */ {711, "VYQ virtual machine checkpoint job must be VM job"},
    /* 612 */ {712, "Bad VYQ checkpoint period argument"},
    /* 613 */ {713, "Protocol count is not valid in network requirement"},
    /* 614 */ {714, "Host must be a local server host"},
    /* 615 */
    {715, "Define POWER_SUSPEND_CMD and POWER_RESUME_CMD for the power operation in zjq.params"},
    /* 616 */ {716, "Previous power operation is not finished"},
    /* 617 */ {717, "Cannot perform requested power action on the host in its current status"},
    /* 618 */ {718, "Host has unfinished job(s)"},
    /* 619 */ {719, "Cannot power control master or master candidate hosts"},
    /* 620 */ {720, "CPU frequency management is disabled. Job cannot request a CPU frequency"},
    /* 621 */
    {721, "ZQV_MANAGE_FREQUENCY=HOST in zqv.conf. Job requires exclusive use (vqpost -x) of host"},
    /* 622 */
    {722,
     "ZQV_MANAGE_FREQUENCY=CORE in zqv.conf. Job must be submitted with affinity resource "
     "requirements"},
    /* 623 */ {723, "vqreshape CPU Frequency/Energy collection job should release all"},
    /* 624 */ {724, "Cannot modify CPU Frequency for running job"},
    /* 625 */ {725, "Cannot run job on power closed host"},
    /* 626 */ {726, "CPU Frequency/Energy collection job does not automatically resize."},
    /* 627 */ {727, "Queue level per job host limit is exceeded"},
    /* 628 */ {728, "System concurrent query exceeded. Try again later."},
    /* 629 */ {729, "Skip the repeated host"},
    /* 630 */ {730, "Prov jobs cannot be switched"},
    /* 631 */
    {731, "Job size is either a range or does not match a value in JOB_SIZE_LIST defined in queue"},
    /* 632 */
    {732,
     "Energy policy tag name does not comply with restrictions. Maximum length is 256 characters "
     "and can only be a combination of letters (a-z,A-Z), numbers(0-9), or underscore (_)"},
    /* 633 */ {733, "Can not resize EAS job with automatic select frequency"},
    /* 634 */ {734, "User request denied. Manual live migration is restricted to administrators"},
    /* 635 */ {735, "Incorrect virtual machine action syntax for a manual live migration"},
    /* 636 */ {736, "Cannot manually live-migrate a job while a preemption action is in progress"},
    /* 637 */
    {737, "Cannot manually live-migrate a job while another manual live migration is in progress"},
    /* 638 */ {738, "Number of slots requested by the job is not a multiple of the block size"},
    /* 639 */
    {739,
     "ZQV/QKW submission cluster cannot execute Seatkeeper jobs that request cluster mode or fast "
     "dispatch project mode features"},
    /* 640 */
    {740, "A job cannot have both a discrete slot list and number of slots/processors specified"},
    /* 641 */ {741, "Failed to initialize Energy Aware Scheduling MySQL database"},
    /* 642 */ {742, "Failed to query energy data from Energy Aware Scheduling MySQL database"},
    /* 643 */
    {743,
     "Energy Aware Scheduling features - benchmarking, prediction, and automatic select CPU "
     "frequency not enabled"},
    /* 644 */ {744, "Failed to remove energy data tag from Energy Aware Scheduling MySQL database"},
    /* 645 */
    {745,
     "Failed to initialize Energy Aware Scheduling features. Verify parameter values are set "
     "correctly, zjq.threshold is set, database is running, and coefficient data is available"},
    /* 646 */ {746, "Cannot modify energy policy tag or energy policy for running EAS jobs"},
    /* 647 */ {747, "Checkpointing a job used for creating an energy policy tag is not permitted"},
    /* 648 */
    {748,
     "Jobs generating an energy policy tag or automatically selecting a CPU frequency require "
     "exclusive use (vqpost -x) of the host"},
    /* 649 */ {749, "No jobs found within your access control level"},
    /* 650 */ {750, "Job is in PROV state"},
    /* 651 */ {751, "Cannot create energy policy tag for another user"},
    /* 652 */ {752, "Not valid for a job without a dependency expression"},
    /* 653 */ {753, "User-specified host file is not accessible"},
    /* 654 */ {754, "User-specified host file is improperly formatted"},
    /* 655 */
    {755,
     "Unable to complete vqreshape request for the job with user-specified host file. vqreshape "
     "release must be performed on all slots of the host"},
    /* 656 */
    {756,
     "Cannot combine user-specified host file option with compound resource requirements on job, "
     "queue, or application level"},
    /* 657 */
    {757,
     "You cannot specify a candidate host list or number of tasks for a job with a user-specified "
     "host file"},
    /* 658 */ {758, "Improper unit specified for advance reservation."},
    /* 659 */ {759, "An advance reservation must have at least one user or group"},
    /* 660 */
    {760,
     "Not enough hosts (specified by -m or -R) to meet the -n requirement in the specified time "
     "window."},
    /* 661 */ {761, "Host(s) cannot be reserved in the specified time window"},
    /* 662 */ {762, "Reservation was created for a single group. Cannot add or remove users."},
    /* 663 */ {763, "The specified users or groups do not belong to the reservation."},
    /* 664 */ {764, "An advance reservation must have at least one host."},
    /* 665 */
    {765, "The hosts specified by -m do not meet the requested resource requirement of -R."},
    /* 666 */ {766, "Cannot release all tasks from the first execution host"},
    /* 667 */ {767, "Incorrect number of tasks specified"},
    /* 668 */ {768, "No tasks released"},
    /* 669 */
    {769, "balance and min_task_per_cu cannot both be used in a compute unit resource requirement"},
    /* 670 */
    {770, "Job level alternative resource requirement causes tasks requirements conflict"},
    /* 671 */
    {771,
     "The application level alternative resource requirement causes tasks requirements conflict"},
    /* 672 */
    {772, "The queue level alternative resource requirement causes tasks requirements conflict"},
    /* 673 */ {773, "Number of tasks requested by the job is not a multiple of the block size"},
    /* 674 */ {774, "Too many tasks requested"},
    /* 675 */ {775, "Too few tasks requested"},
    /* 676 */ {776, "Cannot modify the number of tasks for a forwarded job"},
    /* 677 */
    {777,
     "Job size is either a range or does not match a value in JOB_SIZE_LIST defined in application "
     "profile"},
    /* 678 */ {778, "A job cannot have both a discrete task list and number of task specified"},
    /* 679 */ {779, "Invalid syntax for option -env"},
    /* 680 */ {780, "Task request rejected by application profile"},
    /* 681 */
    {781, "The application level compound resource requirement causes task requirements conflict"},
    /* 682 */
    {782, "The queue level compound resource requirement causes task requirements conflict"},
    /* 683 */ {783, "Job level compound resource requirement causes task requirements conflict"},
    /* 684 */ {784, "Application profile tasklimit rejected by queue"},
    /* 685 */
    {785,
     "Cannot specify a candidate host list or number of tasks for a job with a user-specified host "
     "file"},
    /* 686 */ {786, "Cannot use -vyq_livemigvm with Flexiplex physical machine jobs"},
    /* 687 */
    {787, "Cannot switch queues for a Flexiplex job with a host defragmentation in progress"},
    /* 688 */
    {788, "Cannot modify a queue for a Flexiplex job with a host defragmentation in progress"},
    /* 689 */ {789, "Data specification file not specified"},
    /* 690 */ {790, "Cannot specify both -data and -datan at the same time"},
    /* 691 */ {791, "Data specification file contained no information"},
    /* 692 */ {792, "There was a problem while reading the data specification file"},
    /* 693 */ {793, "There was a problem opening the data specification file"},
    /* 694 */ {794, "Connot determine a signature for the file"},
    /* 695 */ {795, "Could not determine the file for an entry in the data specification file"},
    /* 696 */ {796, "ZQV data management not enabled"},
    /* 697 */ {797, "Incorrect format for an entry in the data specification file"},
    /* 698 */
    {798,
     "Only host names are supported in the data requirement. Replace the IP address or "
     "\"localhost\" with a host name"},
    /* 699 */
    {799,
     "A job cannot have both data requirement and checkpoint options specified at the same time"},
    /* 700 */ {800, "Job not suitable for data transfer queue"},
    /* 701 */ {801, "Data transfer queue required"},
    /* 702 */ {802, "Job is waiting for input files to be staged and cannot be forced to run"},
    /* 703 */ {803, "Cannot access the file or the data requirement file"},
    /* 704 */ {804, "Data transfer job not supported"},
    /* 705 */
    {805,
     "Space in path/file name is not supported as data specification or data requirement file"},
    /* 706 */
    {806, "Size field specified must be a non-negative numeric value between 0 and 8796093022207"},
    /* 707 */ {807, "Cannot access a file listed within the data requirement"},
    /* 708 */
    {808,
     "The -data option requires an absolute path that starts \"/\" and does not include \"/./\" or "
     "\"/../\""},
    /* 709 */ {809, "No file processed from -data option"},
    /* 710 */ {810, "Incorrect use of wildcard character '*'"},
    /* 711 */ {811, "Incorrect character in the file path"},
    /* 712 */ {812, "Incorrect use of the job array index '%' character"},
    /* 713 */ {813, "Not allowed to combine both tag and data requirements"},
    /* 714 */ {814, "Not allowed to use symbolic link for file or data requirement file"},
    /* 715 */ {815, "Not allowed to specify directory path for remote host"},
    /* 716 */ {816, "Not allowed to specify wildcard character '*' for remote host"},
    /* 717 */ {817, "Unsupported file type"},
    /* 718 */ {818, "Job submission with data requirement is not support on this platform"},
    /* 719 */ {819, "Signature cannot be specified to directory or file with '%' character"},
    /* 720 */ {820, "A data group for a job must have a data requirement"},
    /* 721 */ {821, "Not a directory"},
    /* 722 */ {822, "User-specified host file cannot include Flexiplex job requirements"},
    /* 723 */ {823, "User-specified host file cannot include Flexiplex hosts or virtual machines"},
    /* 724 */ {824, "Job is not checkpointable or rerunnable"},
    /* 725 */ {825, "Cannot specify -ti without -w"},
    /* 726 */
    {826,
     "Cannot specify external scheduling options on job or queue level with a user-specified host "
     "file"},
    /* 727 */ {827, "Host name not valid"},
    /* 728 */ {828, "Host name not specified"},
    /* 729 */ {829, "No DATA_TRANSFER queue is configured in the cluster"},
    /* 730 */ {830, "Cannot access the file"},
    /* 731 */ {831, "The file name is too long"},
    /* 732 */
    {832, "Cannot run the \"vqcontrol diagnose -c jobreq\" command because qplannerd is not ready"},
    /* 733 */ {833, "A previous \"vqcontrol diagnose -c jobreq\" command is already running"},
    /* 734 */ {834, "Cannot specify both -datagrp and -datagrpn at the same time"},
    /* 735 */ {835, "The data group does not exist"},
    /* 736 */ {836, "The job's owner is not a member of the data group"},
    /* 737 */ {837, "Not allowed to combine both tag requirement and data group"},
    /* 738 */
    {838,
     "You must first release all slots from the last allocation of the job's resource requirement "
     "before releasing other slots"},
    /* 739 */ {839, "Resizable job cannot have alternative resource requirements"},
    /* 740 */
    {840,
     "Cannot specify an eligible pending time limit because TRACK_ELIGIBLE_PENDINFO is not enabled "
     "in zjq.params"},
    /* 741 */ {841, "Cannot modify -ptl or -eptl option from the execution cluster"},
    /* 742 */ {842, "Error 742"},
    /* 743 */ {843, "Error 743"},
    /* 744 */
    {844,
     "Job cannot be modified during jobinfo event dump or qhubd parallel restart.  Try again "
     "later"},
    /* 745 */ {845, "Array index overlap in the job submission"},
    /* 746 */ {846, "Active job threshold reached"},
    /* 747 */
    {847,
     "Compound or alternative resource requirements cannot have compute units specified with excl "
     "or balance"},
    /* 748 */ {848, "You cannot open a host that is closed by the resource connector."},
    /* 749 */ {849, "Wait condition is timeout"},
    /* 750 */ {850, "Wait condition syntax error"},
    /* 751 */ {851, "Wait condition is never satisfied"},
    /* 752 */
    {852,
     "Wait condition using a job name or job name wild-card exceed limitation set by "
     "MAX_JOB_NAME_DEP in zjq.params"},
    /* 753 */ {853, "Unknown error occurs"},
    /* 754 */ {854, "vqreshape request is not enabled"},
    /* 755 */ {855, "Invalid GPU requirement"},
    /* 756 */ {856, "GPU num not valid in gpu requirement"},
    /* 757 */ {857, "Invalid mode in gpu requirement"},
    /* 758 */ {858, "Invalid value for mps switch in gpu requirement"},
    /* 759 */
    {859,
     "ZJQ_GPU_NEW_SYNTAX=Y is configured in zqv.conf. You cannot use the GPU resources "
     "ngpus_shared, ngpus_excl_t and ngpus_excl_p. Use the -gpu option to specify GPU resource "
     "requirements"},
    /* 760 */
    {860,
     "ZJQ_GPU_NEW_SYNTAX=N or it is not configured in zqv.conf. You cannot use the -gpu option"},
    /* 761 */
    {861,
     "GPU resources ngpus_shared, ngpus_excl_t and ngpus_excl_p cannot be used on execution "
     "cluster"},
    /* 762 */
    {862,
     "ZJQ_GPU_NEW_SYNTAX=N or it is not configured in zqv.conf. You cannot use the -gpu option"},
    /* 763 */ {863, "Invalid job exclusive in gpu requirement"},
    /* 764 */ {864, "Pending job slots threshold reached"},
    /* 765 */
    {865,
     "A job with a compound resource requirement cannot grow after releasing resources "
     "corresponding to any of its resource requirement terms except for the last term."},
    /* 766 */ {866, "Direct requests to the qhubd not permitted. Request rejected"},
    /* 767 */ {867, "The ZQV proxy daemon is unreachable"},
    /* 768 */ {868, "ZQV proxy internal error"},
    /* 769 */ {869, "Encountered a broken symbolic link"},
    /* 770 */ {870, "Not a file"},
    /* 771 */ {871, "Cannot access a folder listed within the data requirement"},
    /* 772 */ {872, "Cannot access the contents of a folder listed within the data requirement"},
    /* 773 */
    {873, "The -nosusp and -nosuspn options are not supported for system advance reservations"},
    /* 774 */
    {874,
     "Advance reservation options (-E, -Et, -Ep, -Ept, -nosusp, and -q) cannot be modified when "
     "the reservation is active or in pre-AR Time"},
    /* 775 */ {875, "The -Ept option requires the -Ep option to be set"},
    /* 776 */ {876, "The QHX requirement syntax is not valid"},
    /* 777 */ {877, "The qxw value is not valid in QHX_REQ, must be y/n"},
    /* 778 */ {878, "The step_cgroup value is not valid in QHX_REQ, must be y/n"},
    /* 779 */ {879, "The core_isolation value is out of range in QHX_REQ, must be 0|1|2|3|4|5|6"},
    /* 780 */ {880, "The cn_mem value in QHX_REQ is out of range"},
    /* 781 */ {881, "The alloc_flags value is not valid in QHX_REQ"},
    /* 782 */ {882, "The QHX_REQ parameter value is not valid"},
    /* 783 */ {883, "Cannot modify QHX options for a non-QHX job"},
    /* 784 */ {884, "Cannot identify job execution home"},
    /* 785 */ {885, "Request aborted by xreroute"},
    /* 786 */ {886, "Resource Connector not enabled"},
    /* 787 */ {887, "Cannot connect to Mosquitto"},
    /* 788 */ {888, "User is not permitted to use this queue to forward jobs"},
    /* 789 */ {889, "The format for the stage requirement is not valid"},
    /* 790 */ {890, "Cannot force the job with the stage requirement to run"},
    /* 791 */ {891, "Cannot use other options with the stage requirement"},
    /* 792 */
    {892, "You must set the ALLOCATION_PLANNER parameter for jobs with a stage requirement"},
    /* 793 */
    {893, "You must set ZJQ_STAGE_STORAGE parameter for jobs with a storage stage requirement"},
    /* 794 */ {894, "Staging transfer jobs cannot be resized"},
    /* 795 */ {895, "Jobs with a stage requirement cannot be resized"},
    /* 796 */ {896, "Jobs cannot have both -data and -stage options"},
    /* 797 */ {897, "Jobs cannot have both -stage and -ar options"},
    /* 798 */ {898, "Invalid model in gpu requirement"},
    /* 799 */ {899, "Invalid memory in gpu requirement"},
    /* 800 */ {900, "Invalid gtile in gpu requirement"},
    /* 801 */ {901, "Invalid nvlink in gpu requirement"},
    /* 802 */
    {902, "GPU number in GPU resource requirements and -gpu cannot be specified at the same time"},
    /* 803 */ {903, "Invalid GPU requirement: Do not have resource ngpus_physical"},
    /* 804 */ {904, "Cannot force a job with GPU requirements to run"},
    /* 805 */ {905, "Secure path enforced by server"},
    /* 806 */ {906, ""},
    /* 807 */
    {907,
     "Failed to force delete the advance reservation. Try again or manually change the advance "
     "reservation to an open advance reservation before attempting to delete it again."},
    /* 808 */
    {908, "balance and best-fit cannot both be used in a compute unit resource requirement"},
    /* 809 */
    {909, "balance and best-fit cannot both be used in a compute unit resource requirement"},
    /* 810 */ {910, "Cannot modify ngpus_physical in rusage section of the resource requirement"},
    /* 811 */ {911, "Can not find specific image in specific hosts"},
    /* 812 */ {912, "The image name of the job is empty"},
    /* 813 */ {913, "The smt value is not valid"},
    /* 814 */ {914, "Invalid aff in gpu requirement"},
    /* 815 */ {915, "The specified service class already exists"},
    /* 816 */ {916, "The service class name is not valid"},
    /* 817 */ {917, "The ACCESS_CONTROL key value is not valid"},
    /* 818 */ {918, "The AUTO_ATTACH key value is not valid"},
    /* 819 */ {919, "AUTO_ATTACH cannot be 'Yes' because the ACCESS_CONTROL value is empty"},
    /* 820 */ {920, "A guaranteed resource pool (gpool) must have at least one consumer"},
    /* 821 */ {921, "The specified user or user group is not valid"},
    /* 822 */ {922, "The specified queue is not valid"},
    /* 823 */ {923, "The specified application profile is not valid"},
    /* 824 */ {924, "The specified fairshare group is not valid"},
    /* 825 */ {925, "The specified project is not valid"},
    /* 826 */ {926, "The specified license project is not valid"},
    /* 827 */ {927, "The specified service class is not a guaranteed service class"},
    /* 828 */ {928, "There are errors in the service class configuration"},
    /* 829 */ {929, "Cannot exclude user group for fairshare when default user group is specified"},
    /* 830 */ {930, "Cannot exclude and enforce user groups for the same job"},
    /* 831 */ {931, "Duplicate message sent within 1 hour. Ignoring..."},
    /* 832 */ {932, "Live reconfiguration does not support auto-attach enabled service class"},
    /* 833 */ {933, "GPU MPS shared allocation jobs cannot be resized"},
    /* 834 */
    {934,
     "Notification is rejected because not support -notify or -notifyn for any specific job array"},
    /* 835 */ {935, "Not authorized to submit with the -user option"},
    /* 836 */ {936, "Cannot perform the operation on Kubernetes jobs"},
    /* 837 */ {937, "Cannot modify a started Kubernetes job"},
    /* 838 */ {938, "Cannot switch a started Kubernetes job to another queue"},
    /* 839 */ {939, "Cannot stop a started Kubernetes job"},
    /* 840 */ {940, "Cannot perform the operation on Kubernetes control jobs"},
    /* 841 */ {941, "Not support a Kubernetes job with the submission options"},
    /* 842 */
    {942,
     "Kubernetes job cannot work with compound or alternative resreq or \"||\" used in rusage[]"},
    /* 843 */ {943, ""},
    /* 844 */
    {944,
     "The job level resource type does not match the default type when RESRSV_LIMIT is defined for "
     "the submission queue"},
    /* 845 */ {945, "Lock ID is not valid"},
    /* 846 */ {946, "Lock ID is already attached to the host"},
    /* 847 */ {947, "Lock ID is not found"},
    /* 848 */ {948, "Cannot open a closed host until all lock IDs are removed"},
    /* 849 */ {949, "The job attribute requirement is not valid"},
    /* 850 */ {950, "The attribute name is not valid"},
    /* 851 */ {951, "The cluster-wide attribute number limit is reached"},
    /* 852 */ {952, "The specified host is not a valid server in the cluster"},
    /* 853 */ {953, "The attribute on this host is already created by another user"},
    /* 854 */ {954, "There are no attributes found in the cluster"},
    /* 855 */ {955, "The specified attribute was not found"},
    /* 856 */ {956, "The specified attribute was not found on the specified host"},
    /* 857 */
    {957,
     "Cannot submit jobs with a samehost or samecu request to a queue that only has remote hosts"},
    /* 858 */ {958, "Cannot submit jobs with a jobaff request to lease-in queues"},
    /* 859 */
    {959,
     "Too many attributes specified at once. The number of attributes exceeds the cluster-wide "
     "maximum attribute limit"},
    /* 860 */
    {960,
     "Job cannot have attribute affinity requirement. Attribute affinity is disabled with "
     "ATTR_CREATE_USERS = none"},
    /* 861 */
    {961,
     "Job cannot have samehost/samecu affinity requirement. samehost/samecu affinity is disabled "
     "with SAME_JOB_AFFINITY = N"},
    /* 862 */ {962, "Invalid block in gpu requirement"},
    /* 863 */ {963, "Invalid gpack in gpu requirement"},
    /* 864 */
    {964,
     "Docker image affinity feature disabled by setting ZQV_DOCKER_IMAGE_UPDATE_INTERVAL = 0 or "
     "not defined in zqv.conf"},
    /* 865 */ {965, "Failed to load external library"},
    /* 866 */ {966, "The glink value in the GPU requirement string is not valid"},
    /* 867 */ {967, "The gvendor value in the GPU requirement string is not valid"},
    /* 868 */
    {968,
     "Selecting the AMD GPU vendor type conflicts with the mps option or the exclusive_process "
     "mode, or mig options in the GPU requirement string"},
    /* 869 */ {969, "Cannot specify glink and nvlink together in the GPU requirement string"},
    /* 870 */ {970, "Invalid mig in gpu requirement"},
    /* 871 */ {971, "'mps = shared' is not supported for MIG job"},
};
static_assert(sizeof zjqErrTable / sizeof zjqErrTable[0] == ZJQE_NERR);

constexpr std::size_t ERR_BUF_SIZE = 512;
char errmsgBuf[ERR_BUF_SIZE];     // zjq_errmsg
char errnoTextBuf[ERR_BUF_SIZE];  // zjq_errnoText

// The table text of a number, or null for a number without a row.
const char *errTextOf(int code) {
    if (code < 0 || code >= ZJQE_NERR || zjqErrTable[code].catalogNum < 0)
        return nullptr;
    return zjqErrTable[code].text;
}

const char *unknownText(char *buf, int code) {
    std::snprintf(buf, ERR_BUF_SIZE, "Unknown batch system error number %d", code);
    return buf;
}

}  // namespace

const char *zjq_errmsg() {
    const int code = zjqerrno;
    const char *text = errTextOf(code);
    if (text == nullptr)
        return unknownText(errmsgBuf, code);
    if (code == ZJQE_SYS_CALL) {
        const int err = errno;
        const char *sysText = err > 0 ? std::strerror(err) : nullptr;
        if (sysText != nullptr)
            std::snprintf(errmsgBuf, ERR_BUF_SIZE, "%s: %s", text, sysText);
        else
            std::snprintf(errmsgBuf, ERR_BUF_SIZE, "%s:%s %d", text, "unknown system error", err);
        return errmsgBuf;
    }
    if (code == ZJQE_QWZ_LIB) {
        std::snprintf(errmsgBuf, ERR_BUF_SIZE, "%s: %s", text, getLibErrMsg());
        return errmsgBuf;
    }
    return text;
}

const char *zjq_errnoText(int code) {
    const char *text = errTextOf(code);
    if (text == nullptr)
        return unknownText(errnoTextBuf, code);
    std::snprintf(errnoTextBuf, ERR_BUF_SIZE, "%s", text);
    return errnoTextBuf;
}

void zjq_printerrNoNewline(const char *prefix) {
    // The text first: it may read errno, which writing could change.
    const char *text = zjq_errmsg();
    if (prefix != nullptr)
        std::fprintf(stderr, "%s: ", prefix);
    std::fputs(text, stderr);
}

void zjq_printerr(const char *prefix) {
    zjq_printerrNoNewline(prefix);
    std::fputc('\n', stderr);
}

void zjq_printText(const char *prefix, const char *text, int /*unused*/) {
    if (prefix != nullptr)
        std::fprintf(stderr, "%s: ", prefix);
    if (text != nullptr)
        std::fprintf(stderr, "%s\n", text);
}

char *zjq_errmsgDup(const char *prefix) {
    const char *text = zjq_errmsg();
    const std::size_t textLen = std::strlen(text);
    const std::size_t prefixLen = prefix != nullptr ? std::strlen(prefix) + 2 : 0;
    auto *out = static_cast<char *>(std::malloc(prefixLen + textLen + 1));
    if (out == nullptr) {
        qwzerrno = QWZE_MALLOC;
        return nullptr;
    }
    char *p = out;
    if (prefix != nullptr) {
        std::memcpy(p, prefix, prefixLen - 2);
        p += prefixLen - 2;
        *p++ = ':';
        *p++ = ' ';
    }
    std::memcpy(p, text, textLen + 1);
    return out;
}

namespace {

// One waiting notice: the configured text and its built-in default.
struct noticeRow {
    int param;            // row of batchParams
    const char *builtIn;  // printed when the parameter is unset
    bool builtInNewline;  // whether the built-in text ends its line
};

enum noticeKind { NOTICE_DOWN, NOTICE_BUSY, NOTICE_CONNECT_FAIL, NOTICE_QUERY_MAX };

const noticeRow noticeTable[] = {
    {BT_ZJQ_QHB_DOWN_MSG, "ZQV is down. Please wait ...", true},
    {BT_ZJQ_QHB_BUSY_MSG, "ZQV is processing your request. Please wait ...", true},
    {BT_ZJQ_QHB_CONNECT_FAIL_MSG, "Cannot connect to ZQV. Please wait ...", true},
    {BT_ZJQ_QHB_QUERY_RETRY_MSG, "Batch system concurrent query limit exceeded ... ", false},
};

// Prints a notice: the configured text with a newline, nothing for an
// empty configured text, else the built-in text.
void printNotice(noticeKind kind) {
    const noticeRow &row = noticeTable[kind];
    const char *configured = batchParams[row.param].value;
    if (configured == nullptr)
        std::fprintf(stderr, row.builtInNewline ? "%s\n" : "%s", row.builtIn);
    else if (*configured != '\0')
        std::fprintf(stderr, "%s\n", configured);
}

}  // namespace

void noticeDown() {
    printNotice(NOTICE_DOWN);
}

void noticeBusy() {
    printNotice(NOTICE_BUSY);
}

void noticeConnectFail() {
    printNotice(NOTICE_CONNECT_FAIL);
}

void noticeQueryMax() {
    printNotice(NOTICE_QUERY_MAX);
}
