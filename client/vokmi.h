/* vokmi: the client control VOKMI as a plain C interface, so applications written in other
 * languages drive the register through the server vokserver.
 *
 * One handle is one control (the automation form's "VOKMI.VOKMIControl"). Every function
 * returns the control's status as the C++ class does: 0 success, positive ids (job, command,
 * direct I/O), negative statuses (VOKMI_ERR_...), or a result code of the command catalogue.
 * Texts are NUL-terminated single-byte Windows-1252.
 *
 * Texts returned: copied into buffer (capacity bytes, NUL included; cut to fit) and their
 * whole length returned, as snprintf does. VOKMI_TEXT_CAPACITY holds any text of the control.
 *
 * Events and threads: the controls of a process share one listener, owned by the thread that
 * made the first vokmi_initialize. Call every function on that thread; the callbacks run there,
 * while it runs its messages: in vokmi_pump / vokmi_run, or when vokmi_event_fd() is readable
 * and the application then calls vokmi_pump(0). vokmi_send_command and a local
 * vokmi_initialize run the messages while they wait, so callbacks may come inside them.
 * A callback may call the control's functions.
 */
#ifndef VOK_CLIENT_VOKMI_H
#define VOK_CLIENT_VOKMI_H

#include <stdint.h>

#define VOKMI_C_API __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C" {
#endif

#define VOKMI_TEXT_CAPACITY 1024

/* Activation modes, send types, release kinds, comparisons. */
#define VOKMI_NO_ACTIVE 0
#define VOKMI_NETWORK_ACTIVATION 1
#define VOKMI_LOCAL_ACTIVATION 2
#define VOKMI_SEND_SYNC 0
#define VOKMI_SEND_ASYNC 1
#define VOKMI_CLIENT_RELEASE 1
#define VOKMI_SERVER_RELEASE 2
#define VOKMI_EQUAL 0
#define VOKMI_LESS 1
#define VOKMI_GREAT 2

/* Statuses. */
#define VOKMI_SUCCESS 0
#define VOKMI_ERR_CTRL_NO_ACTIVE (-5000)
#define VOKMI_ERR_INIT_OCX (-5001)
#define VOKMI_ERR_SERVER_NO_RUN (-5002)
#define VOKMI_ERR_LISTENER (-5003)
#define VOKMI_ERR_SOCKET (-5004)
#define VOKMI_ERR_TOO_MANY_INIT (-5005)
#define VOKMI_ERR_REGISTER (-5006)
#define VOKMI_ERR_COMMAND (-5007)
#define VOKMI_ERR_REMOTE_TIME_OUT (-5008)
#define VOKMI_ERR_FILE_EXISTS (-5009)
#define VOKMI_ERR_FILE_NOT_FOUND (-5010)
#define VOKMI_ERR_OPEN_FILE (-5011)
#define VOKMI_ERR_ACCESS_DENIED (-5012)
#define VOKMI_ERR_SEND_FILE (-5013)
#define VOKMI_ERR_PERIPHERALS_LOCKED (-5014)
#define VOKMI_ERR_PERIPHERALS_NOT_LOCKED (-5015)
#define VOKMI_ERR_WORK_OPENED (-5016)
#define VOKMI_ERR_WORK_NOT_OPEN (-5017)
#define VOKMI_ERR_SERVER_INITIALIZING (-5018)
#define VOKMI_ERR_TIME_OUT (-5019)
#define VOKMI_ERR_SERVER_BUSY (-5020)
#define VOKMI_ERR_ECR_NOT_CONNECTED (-5021)
#define VOKMI_ERR_PARAM 2005

/* The states of vokmi_get_job_outcome: what the server knows of a job, also after this program
 * or the server restarted. ENDED and INTERRUPTED are final: the end code is known (INTERRUPTED:
 * 2006, the server stopped while the job was queued or running). */
#define VOKMI_JOB_UNKNOWN 0 /* never had, or forgotten (OutcomeDays after its end) */
#define VOKMI_JOB_QUEUED 1
#define VOKMI_JOB_WAITING_CLIENT 2
#define VOKMI_JOB_RUNNING 3
#define VOKMI_JOB_ENDED 4
#define VOKMI_JOB_INTERRUPTED 6

typedef struct vokmi vokmi;

/* The events; any may be null. user is the pointer given to vokmi_set_callbacks. */
typedef struct vokmi_callbacks {
  void (*notify_job)(void* user, int32_t job_id, int32_t job_code);
  void (*notify_error)(void* user, int32_t job_id, int32_t error_code);
  void (*notify_input_event)(void* user, int32_t control_source, const char* data);
  void (*notify_command)(void* user, int32_t cmd_id, int32_t cmd_error, const char* extra_info);
} vokmi_callbacks;

typedef struct vokmi_release_info {
  int32_t rel_major;
  int32_t rel_minor;
  int32_t ver_number;
} vokmi_release_info;

/* A new control (null when out of memory); destroying an active one releases it first. */
VOKMI_C_API vokmi* vokmi_create(void);
VOKMI_C_API void vokmi_destroy(vokmi* control);
/* callbacks is copied; null removes them. */
VOKMI_C_API void vokmi_set_callbacks(vokmi* control, const vokmi_callbacks* callbacks, void* user);

/* Properties. */
VOKMI_C_API int32_t vokmi_remote_host_name(const vokmi* control, char* buffer, int32_t capacity);
VOKMI_C_API int32_t vokmi_remote_port_number(const vokmi* control);
VOKMI_C_API int32_t vokmi_activation_mode(const vokmi* control);
VOKMI_C_API int32_t vokmi_folder_input(const vokmi* control, char* buffer, int32_t capacity);
VOKMI_C_API int32_t vokmi_folder_output(const vokmi* control, char* buffer, int32_t capacity);
VOKMI_C_API int32_t vokmi_send_type(const vokmi* control);
VOKMI_C_API void vokmi_set_send_type(vokmi* control, int32_t send_type);

/* Methods. */
VOKMI_C_API int32_t vokmi_initialize(vokmi* control, int32_t mode);
VOKMI_C_API int32_t vokmi_release(vokmi* control, int32_t module_reference);
VOKMI_C_API int32_t vokmi_execute(vokmi* control, const char* exchange_file);
VOKMI_C_API int32_t vokmi_get_error_description(int32_t error_code, char* buffer, int32_t capacity);
VOKMI_C_API int32_t vokmi_resume_job(vokmi* control, int32_t job_id, int32_t do_continue);
VOKMI_C_API int32_t vokmi_get_job_status(vokmi* control, int32_t job_id);
VOKMI_C_API int32_t vokmi_send_file_to_in_folder(vokmi* control, const char* file_name);
VOKMI_C_API int32_t vokmi_get_file_from_out_folder(vokmi* control, const char* file_in,
                                                   const char* folder_out);
VOKMI_C_API int32_t vokmi_lock_periphericals(vokmi* control);
VOKMI_C_API int32_t vokmi_unlock_periphericals(vokmi* control);
/* extra_info: on entry the text kept when the command returns none (asynchronous commands);
 * on return the command's extra information. May be null (capacity 0). */
VOKMI_C_API int32_t vokmi_send_command(vokmi* control, const char* cmd_string, char* extra_info,
                                       int32_t capacity);
VOKMI_C_API int32_t vokmi_begin_work_session(vokmi* control);
VOKMI_C_API int32_t vokmi_end_work_session(vokmi* control);
VOKMI_C_API int32_t vokmi_direct_io(vokmi* control, const char* vok_string);
VOKMI_C_API int32_t vokmi_remove_all_job(vokmi* control);
/* 0 and *info filled (0, 0, 0 for an unknown kind or an inactive control's server release). */
VOKMI_C_API int32_t vokmi_get_release_info(vokmi* control, int32_t app_info,
                                           vokmi_release_info* info);
VOKMI_C_API int32_t vokmi_compare_release(const vokmi_release_info* mine,
                                          const vokmi_release_info* other);
VOKMI_C_API int32_t vokmi_set_current_server_name(vokmi* control, const char* remote_server_name);
VOKMI_C_API int32_t vokmi_set_current_server_port(vokmi* control, int32_t server_port);
VOKMI_C_API int32_t vokmi_is_ecr_connected(vokmi* control);
/* The outcome of a job the server started (the id vokmi_execute returned): 0 and *job_state,
 * *job_code filled (the end code once final, else 0), or the request's error status. Either
 * pointer may be null. */
VOKMI_C_API int32_t vokmi_get_job_outcome(vokmi* control, int32_t job_id, int32_t* job_state,
                                          int32_t* job_code);
/* The datagrams the server dropped since it started because their sender is not in its
 * AllowedClients setting: 0 and *count filled, or the request's error status. count may be
 * null. */
VOKMI_C_API int32_t vokmi_get_refused_count(vokmi* control, int32_t* count);
VOKMI_C_API void vokmi_about_box(vokmi* control);

/* The control's thread. vokmi_pump: 1 messages ran, 0 time-out, -1 a quit was posted. */
VOKMI_C_API int32_t vokmi_pump(uint32_t timeout_ms);
VOKMI_C_API void vokmi_run(void);
VOKMI_C_API int vokmi_event_fd(void);
VOKMI_C_API int32_t vokmi_module_reference_number(void);

#ifdef __cplusplus
}
#endif

#endif /* VOK_CLIENT_VOKMI_H */
