/*
 * Builds the programme list's SQL as text. listQuery joins the date clause and the variant clause;
 * each variant clause starts with " and " and the date clause ends with a blank, so the pieces
 * join directly. The date text goes in through sqlTextLiteral.
 */
#include "programmes/list_query.h"

#include "store/sql_text.h"

namespace mirvaly {

std::string variantClause(int index) {
    switch (index) {
        case 1:
            return " and (PROGRAM.VARIANT='R' or PROGRAM.VARIANT='S') ";
        case 2:
            return " and PROGRAM.VARIANT='P' ";
        case 3:
            return " and PROGRAM.VARIANT='A' ";
        default:
            return "";
    }
}

std::string dateClause(const std::string& dateText) {
    if (dateText.size() < 8)
        return "PROGRAM.DATEPROG = '01.01.0001' ";
    return "PROGRAM.DATEPROG = " + sqlTextLiteral(dateText) + " ";
}

std::string listQuery(const std::string& dateText, int variantIndex) {
    return "select DISTINCT P.DATEKEY as P_DATEKEY, PROGRAM.* from PROGRAM left outer join P on "
           "PROGRAM.DATEKEY = P.DATEKEY where " +
           dateClause(dateText) + variantClause(variantIndex) + " order by PROGRAM.DATEKEY DESC";
}

}  // namespace mirvaly
