/*
 * Declares once how a SurveyProduct is read from a reply: "survey" may be absent, and the other
 * five text fields map to keys of the same name through the lenient readers.
 */
#include "operations/survey_product.h"

#include "platform/data/fields.h"

const platform::Fields<SurveyProduct>& SurveyProduct::fields() {
    using M = SurveyProduct;
    // A function-local static, so the table is built on the first call and the same one is
    // returned afterwards. Its initialisation is thread-safe by the language's rules.
    static const auto table = platform::Fields<M>("SurveyProduct")
                                  .lenientOrAbsent("survey", &M::survey)
                                  .lenient("productName", &M::productName)
                                  .lenient("spec", &M::spec)
                                  .lenient("orderprice", &M::orderprice)
                                  .lenient("retailprice", &M::retailprice)
                                  .lenient("rebateRatio", &M::rebateRatio);
    return table;
}
