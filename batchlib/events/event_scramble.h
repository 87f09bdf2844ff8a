// Scrambled event lines: a keyed running sum over the printable characters
// that keeps a line from being read at a glance.  It hides nothing from
// anyone who has this library.
//
// A scrambled line is '_', the head text "\"VERSION\" TIME" scrambled under
// the head key, a blank, and the name and body scrambled under the event
// time.
#pragma once

#include <cstdio>

#include "batchlib/events/event_record.h"

// The head key's built-in value.
constexpr int EVENT_HEAD_KEY_DEFAULT = 0x2f61a3c5;
// Longest scrambled head text ('_' not counted) that a reader restores.
constexpr int EVENT_SCRAMBLED_HEAD_MAX = 19;

// The head key that writer and reader use (the built-in value until set).
int eventHeadKey();
void setEventHeadKey(int key);

// Scrambles a terminated text in place under key, keeping its length; 1, or
// -1 (logged) for a missing or empty text.
int encryptRecord(char *text, int key);
// Restores the first length characters of a scrambled text in place; 1, or
// -1 (logged) for a missing text.
int decryptRecord(char *text, int key, int length);

// Appends rec to the file as one scrambled line, written with one call.
// Types outside the scrambled writer's set give 45; a head text longer than
// 19 characters (it could not be restored) or a line with a character
// outside 32 to 126 (it would not read back, and could break the line) gives
// 46 before anything is written; a failed body writer gives its error and
// writes nothing; a failed write 54.  0 or -1.
int zjq_puteventrec_encrypt(FILE *fp, const logRec *rec);

// Restores in place the line at *cursor, which begins with '_': fills the
// record's version and event time, sets the reading state (eventMsgBuf then
// holds the name alone), looks the type up and leaves *cursor at the body.
// 1, or -1 with zjqerrno 46, 45 or 55.
int decryptLine(char **cursor, logRec *rec);
