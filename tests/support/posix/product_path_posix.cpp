// Without Windows there is no registry: no record to keep or put back.
#include "product/product_path.h"

namespace kiv {

saved_product_path save_product_path() { return {}; }
void restore_product_path(saved_product_path const&) {}

}  // namespace kiv
