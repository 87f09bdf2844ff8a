// Descriptor-driven XDR engine: records described by tables of field rows
// are encoded, decoded, sized, freed and rendered as JSON, following pointers
// to nested records and arrays.  The wire form carries the sender's type
// description; the receiver matches fields by number, so either side can add
// fields without breaking the other.
#pragma once

#include <cjson/cJSON.h>
#include <rpc/xdr.h>

#include <cstdint>

// Field kinds of a descriptor row; a kind of 0 or more is an array whose
// element count is the int field with that id.
constexpr int FIELDTYPE_ELEM = -1;
constexpr int FIELDTYPE_PTR = -2;
constexpr int FIELDTYPE_END = -3;

// Wire sizes of the primitive types that are not fixed.
constexpr int FIELDWIRE_VARIABLE = -1;
constexpr int FIELDWIRE_CHARARRAY = -3;

// One primitive type.
struct fieldTypeInfo {
    const char *name;
    int size;                                 // in memory
    bool_t (*codec)(XDR *xdrs, void *value);  // null for char_array (coded in place)
    int wireSize;                             // bytes, or FIELDWIRE_*
    int (*sizeFn)(const void *value);         // for variable sizes
    cJSON *(*toJson)(const void *value);      // null: no JSON member
};

// Rows of the primitive type table.
enum fieldTypeId {
    FTI_INT,
    FTI_LONG,
    FTI_STRING,
    FTI_CHAR_ARRAY,
    FTI_TIME_T,
    FTI_FLOAT,
    FTI_OPAQUE,
    FTI_DOUBLE,
    FTI_XTREE,
    FTI_COUNT
};
extern const fieldTypeInfo fieldTypeTable[FTI_COUNT];

// The row of a primitive type, or null for an id outside the table.
const fieldTypeInfo *fieldTypeOf(int id);

// The topology-tree row (FTI_XTREE) codes and sizes its values through the
// record's own routines, which the cluster folder registers when the program
// starts; until then that row codes nothing (FALSE) and sizes 0.
void setXtreeFieldRoutines(bool_t (*codec)(XDR *xdrs, void *value),
                           int (*sizeFn)(const void *value));

// One descriptor row; a table ends with a row of kind FIELDTYPE_END whose
// offset is the structure's size.
struct STRUCTINFO {
    int id;  // unique within the structure; matched on the wire
    const char *name;
    int offset;
    int kind;
    const fieldTypeInfo *type;  // ELEM value type, or pointer/array target
    const STRUCTINFO *nested;   // pointer/array target structure (type null)
};

// The opaque record of the opaque type.
struct opaqueData {
    int count;
    char *data;  // owned, count bytes
};

// Codecs of the variable primitive types.  xdr_VAR_string sends the word -1
// for an absent text; xdr_CHAR_ARRAY codes a text in an array of capacity
// bytes in place: encode sends the array up to its first NUL within capacity
// bytes, decode keeps a text of up to capacity - 1 characters whole and
// refuses a longer one (the array is left empty).
bool_t xdr_VAR_string(XDR *xdrs, char **text);
int xdrsize_VAR_string(const char *text);
bool_t xdr_OPAQUEDATA_(XDR *xdrs, opaqueData *od);
int xdrsize_OPAQUEDATA_(const opaqueData *od);
bool_t xdr_CHAR_ARRAY(XDR *xdrs, char *array, int capacity);

// ---- Metadata ----

// One type reachable from a root descriptor.
struct complexMeta {
    int index;       // 0 for the root
    int fieldCount;  // 0 for a primitive type
    int *ids;        // fieldCount each
    int *wireCodes;
    int *refs;  // target type index of a pointer or array field, else -1
    const STRUCTINFO *st;
    const fieldTypeInfo *prim;
};

// Builds the entries of every type reachable from root; the caller releases
// them with freeComplexMeta_.  0, or -1.
int createMetadata(const STRUCTINFO *root, int *count, complexMeta **entries);
void freeComplexMeta_(int count, complexMeta *entries);

// 4 + the sum over entries of 8 + 12 × fieldCount.
int xdrsize_complexMeta_(int count, const complexMeta *entries);

// ---- Objects ----

// Every distinct object reachable from a record, numbered from 0 (the root)
// depth first; released with freeComplexTable_.
struct complexObjTable;

// The element count of the array field row in the structure at rec: the int
// field whose id is the row's kind; -1 when there is none.
int complexArrayCount_(const STRUCTINFO *rows, const STRUCTINFO *row, const void *rec);

// Collects the object table (handed over when table is set) and, when json is
// set, the record's JSON tree (the caller deletes it).  0, or -1.
int collectComplex(void *rec, const STRUCTINFO *root, complexObjTable **table, cJSON **json);
void freeComplexTable_(complexObjTable *table);

// ---- Coding ----

// Encodes, decodes or frees rec by the stream's operation.  Decode fills the
// caller's record (cleared first) and allocates everything it points to; on
// failure everything decoded is released and the record cleared.
bool_t xdr_complex(XDR *xdrs, void *rec, const STRUCTINFO *root);

// As xdr_complex, reusing the element sizes of a table from xdrsize_complex2
// when encoding.
bool_t xdr_complexWithTable(XDR *xdrs, void *rec, const STRUCTINFO *root, complexObjTable *table);

// Encoded size in bytes, or -1.
int xdrsize_complex(void *rec, const STRUCTINFO *root);
// The same, handing over the object table when table is set.
int xdrsize_complex2(void *rec, const STRUCTINFO *root, complexObjTable **table);

// Releases everything the record points to and clears the record.  TRUE.
bool_t freeComplex(void *rec, const STRUCTINFO *root);

// 1 when every object the record points to is reached by one pointer only
// (no object shared, none pointing back), so that routines releasing the
// record field by field free each once; 0 when an object is shared; -1 for
// a bad argument, a bad array count or no memory.
int complexIsTree_(void *rec, const STRUCTINFO *root);

// ---- JSON ----

// A new formatted JSON text of the record (the caller frees it with free).
// 0, or -1.
int complexToJson_(void *rec, const STRUCTINFO *root, char **text);
// The record's JSON tree (the caller deletes it with cJSON_Delete).  0, or -1.
int complexToJsonTree_(void *rec, const STRUCTINFO *root, cJSON **tree);

// Adds *value as member name of *object, creating the object (and with
// arraySwitch the array *array holding it) when missing; nothing for no
// value.  *value is cleared.
void complexJsonAdd_(cJSON **array, cJSON **object, cJSON **value, const char *name, void *ignored,
                     int arraySwitch);
