// Schemas of every record kind the toolbox reads and writes.
//
// A record is a 1 x 1 structure typed at the prompt or returned by a
// command. Every field is read and written by its name, so a record whose
// fields stand in another order (orderfields, a structure built by hand)
// reads the same as the one the toolbox made; a record that lacks a field
// reads as if the field held no array, which every reader refuses with its
// message. The position of a field is its place in the documented order:
// records a command builds are created with their fields in that order.
#ifndef DYAD_MEX_RECORDS_H
#define DYAD_MEX_RECORDS_H

#include <cstddef>

namespace dyad {

// The type codes a record keeps in its field type. A predictor's code is
// that of the estimator of the same form plus PREDICTOR.
namespace rtype {
inline constexpr int FACTOR = 1;            // factor, statistics form
inline constexpr int FACTORPOINT = 2;       // factor, point form
inline constexpr int FACTORROW = 11;        // cell row of factors (statistics)
inline constexpr int FACTORROWPOINT = 12;   // cell row of point-form factors
inline constexpr int COMPONENT = 13;        // matrix ARX component, statistics
inline constexpr int COMPONENTPOINT = 14;   // matrix ARX component, point form
inline constexpr int CANONICAL = 19;        // canonical form
inline constexpr int MIXTURE = 21;          // factor-based estimator mixture
inline constexpr int MIXTUREPOINT = 22;     // factor-based, point factors
inline constexpr int MIXTURECOM = 23;       // component-based
inline constexpr int MIXTURECOMPOINT = 24;  // component-based, point components
inline constexpr int PREDICTOR = 100;
}  // namespace rtype

// One field of a record kind: its documented position and its name.
struct Field {
  int pos;
  const char* name;
};

// A record kind: its field names in the documented order.
struct Schema {
  const char* const* names;
  int n;
  Field at(int k) const { return Field{k, names[k]}; }
};

namespace schema {
// Factor, statistics form (type 1): ychn, str, dfm, type, LD.
inline constexpr const char* FACTOR[] = {"ychn", "str", "dfm", "type", "LD"};
// Factor, point form (type 2): ychn, str, dfm, type, cove, Eth, Cth.
inline constexpr const char* FACTORPOINT[] = {"ychn", "str", "dfm", "type", "cove", "Eth", "Cth"};
// Matrix ARX component, statistics form (type 13) and point form (type 14).
inline constexpr const char* COMPONENT[] = {"ychns", "str", "dfm", "type", "LD"};
inline constexpr const char* COMPONENTPOINT[] = {"ychns", "str", "dfm", "type",
                                                 "cove",  "Eth", "Cth"};
// Canonical form (type 19).
inline constexpr const char* CANONICAL[] = {"ychns", "str", "dfm", "type", "cove", "Eth"};
// Factor-based mixture (types 21, 22, 121, 122).
inline constexpr const char* MIXTURE[] = {"Facs", "coms", "dfcs", "type", "states"};
// Component-based mixture (types 23, 24, 123, 124).
inline constexpr const char* MIXTURECOM[] = {"Coms", "dfcs", "reserved", "type", "states"};
// states of an estimator mixture (types 21, 121).
inline constexpr const char* STATES[] = {"mapping", "sortcoms", "modelled", "notmodelled",
                                         "facs",    "maxtd",    "dfm0",     "dfcs0",
                                         "comlls",  "mixll",    "comwgs",   "facwgs",
                                         "faceps",  "workspace"};
// states of a point mixture (types 22, 122).
inline constexpr const char* STATESPOINT[] = {"mapping", "sortcoms", "modelled", "notmodelled",
                                              "facs",    "maxtd",    "dfm0",     "dfcs0",
                                              "cumprob", "Facs",     "active"};
// The projection record: the states of a projected mixture (type 122);
// the layout adds strc as its seventh field.
inline constexpr const char* PROJECTION[] = {"modelled",    "notmodelled", "predicted",
                                             "incondition", "zerodelayed", "comaux"};
// states of a projected factor and of a predictor component.
inline constexpr const char* PROFACSTATES[] = {"pstr"};
inline constexpr const char* PREDSTATES[] = {"scale"};
// states of a component-based mixture.
inline constexpr const char* STATESCOM[] = {"modelled", "notmodelled"};
// The predictor factor held in states.Facs of a point mixture.
inline constexpr const char* PREDFACTOR[] = {"fac",    "ychn", "str",         "Eth",  "stde",
                                             "useCth", "CthL", "sqrtDiagCth", "etype"};
}  // namespace schema

template <std::size_t N>
constexpr Schema schemaof(const char* const (&names)[N]) {
  return Schema{names, static_cast<int>(N)};
}

inline constexpr Schema FACTOR_SCHEMA = schemaof(schema::FACTOR);
inline constexpr Schema FACTORPOINT_SCHEMA = schemaof(schema::FACTORPOINT);
inline constexpr Schema COMPONENT_SCHEMA = schemaof(schema::COMPONENT);
inline constexpr Schema COMPONENTPOINT_SCHEMA = schemaof(schema::COMPONENTPOINT);
inline constexpr Schema CANONICAL_SCHEMA = schemaof(schema::CANONICAL);
inline constexpr Schema MIXTURE_SCHEMA = schemaof(schema::MIXTURE);
inline constexpr Schema MIXTURECOM_SCHEMA = schemaof(schema::MIXTURECOM);
inline constexpr Schema STATES_SCHEMA = schemaof(schema::STATES);
inline constexpr Schema STATESPOINT_SCHEMA = schemaof(schema::STATESPOINT);
inline constexpr Schema STATESCOM_SCHEMA = schemaof(schema::STATESCOM);
inline constexpr Schema PREDFACTOR_SCHEMA = schemaof(schema::PREDFACTOR);

// The type code every record kind keeps under this name.
inline constexpr Field TYPE{3, "type"};

// Factor, statistics form.
inline constexpr Field FAC_YCHN{0, "ychn"}, FAC_STR{1, "str"}, FAC_DFM{2, "dfm"},
    FAC_TYPE{3, "type"}, FAC_LD{4, "LD"};
// Factor, point form (fields 0 to 3 as the statistics form).
inline constexpr Field FACP_COVE{4, "cove"}, FACP_ETH{5, "Eth"}, FACP_CTH{6, "Cth"};

// A projected factor (type 102) and a predictor component (type 114) are
// point-form records with an eighth field states: the positions pstr of a
// factor's regressors, and the layout's pEth; the predictor's scale.
inline constexpr Field PFAC_STATES{7, "states"}, PFAC_PSTR{0, "pstr"}, PFAC_PETH{1, "pEth"};
inline constexpr Field PRED_STATES{7, "states"};
// The projection record.
inline constexpr Field PRO_MODELLED{0, "modelled"}, PRO_NOTMODELLED{1, "notmodelled"},
    PRO_STRC{6, "strc"};

// Matrix ARX component.
inline constexpr Field COM_YCHNS{0, "ychns"}, COM_STR{1, "str"}, COM_DFM{2, "dfm"},
    COM_TYPE{3, "type"}, COM_LD{4, "LD"};
inline constexpr Field COMP_COVE{4, "cove"}, COMP_ETH{5, "Eth"}, COMP_CTH{6, "Cth"};

// Canonical form.
inline constexpr Field CAN_YCHNS{0, "ychns"}, CAN_STR{1, "str"}, CAN_DFM{2, "dfm"},
    CAN_TYPE{3, "type"}, CAN_COVE{4, "cove"}, CAN_ETH{5, "Eth"};

// Factor-based mixture.
inline constexpr Field MIX_FACS{0, "Facs"}, MIX_COMS{1, "coms"}, MIX_DFCS{2, "dfcs"},
    MIX_TYPE{3, "type"}, MIX_STATES{4, "states"};
// Component-based mixture.
inline constexpr Field MIXC_COMS{0, "Coms"}, MIXC_DFCS{1, "dfcs"}, MIXC_RESERVED{2, "reserved"},
    MIXC_TYPE{3, "type"}, MIXC_STATES{4, "states"};

// states of an estimator mixture ...
inline constexpr Field ST_MAPPING{0, "mapping"}, ST_SORTCOMS{1, "sortcoms"},
    ST_MODELLED{2, "modelled"}, ST_NOTMODELLED{3, "notmodelled"}, ST_FACS{4, "facs"},
    ST_MAXTD{5, "maxtd"}, ST_DFM0{6, "dfm0"}, ST_DFCS0{7, "dfcs0"}, ST_COMLLS{8, "comlls"},
    ST_MIXLL{9, "mixll"}, ST_COMWGS{10, "comwgs"}, ST_FACWGS{11, "facwgs"},
    ST_FACEPS{12, "faceps"}, ST_WORKSPACE{13, "workspace"};
// ... of a point mixture (fields 0 to 7 as the estimator's) ...
inline constexpr Field ST_CUMPROB{8, "cumprob"}, ST_PFACS{9, "Facs"}, ST_ACTIVE{10, "active"};
// ... and of a component-based mixture.
inline constexpr Field CST_MODELLED{0, "modelled"}, CST_NOTMODELLED{1, "notmodelled"};

// The predictor factor of a point mixture.
inline constexpr Field PF_FAC{0, "fac"}, PF_YCHN{1, "ychn"}, PF_STR{2, "str"}, PF_ETH{3, "Eth"},
    PF_STDE{4, "stde"}, PF_USECTH{5, "useCth"}, PF_CTHL{6, "CthL"},
    PF_SQRTDIAGCTH{7, "sqrtDiagCth"}, PF_ETYPE{8, "etype"};

// The write set of an estimator mixture: the only fields the estimation
// step, the run totals, forgetting and flattening write, declared once.
// The mixture reader (mex/estimaterecords.h) binds the arrays it hands out
// for writing through these lists, and copies (ownwrites) and keeps
// (keepwrites) exactly them. Each is written as a whole array.
namespace writable {
// How many elements a written array holds at least: one per component
// (rows of coms), one per factor index, or one.
enum Extent { PERCOMPONENT, PERFACTOR, ONE };
struct Entry {
  Field field;
  Extent extent;
};
// Of the mixture record: the counts.
inline constexpr Entry MIXTURE[] = {{MIX_DFCS, PERCOMPONENT}};
// Of its states: the per-record results.
inline constexpr Entry STATES[] = {{ST_COMLLS, PERCOMPONENT},
                                   {ST_MIXLL, ONE},
                                   {ST_COMWGS, PERCOMPONENT},
                                   {ST_FACWGS, PERFACTOR},
                                   {ST_FACEPS, PERFACTOR}};
// Of every used factor (an entry of states.facs): its statistics.
inline constexpr Field FACTOR[] = {FAC_LD, FAC_DFM};

// The place of field f in a group; a field outside the group is not a
// constant expression, so a reader that binds one does not compile.
template <std::size_t N>
constexpr std::size_t indexof(const Entry (&group)[N], const Field& f) {
  for (std::size_t i = 0; i < N; ++i)
    if (group[i].field.pos == f.pos) return i;
  throw "not in the write set";
}
}  // namespace writable

}  // namespace dyad

#endif
