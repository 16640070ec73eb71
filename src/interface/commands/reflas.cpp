#include "interface/commands/reflas.hpp"

#include "application/reflas/reflas.hpp"
#include "interface/commands/answer.hpp"

namespace cvv::interface::reflas {

namespace app = application::reflas;

Answer get_reflas(Services& s, std::optional<std::string> id, std::optional<json::Json> filters) {
  return answer(app::get_reflas(s, id, filters));
}

Answer upload_image(Services& s, std::string image_type, std::string date, std::string file_name,
                    std::string file_content) {
  return answer(
      app::upload_image(s, {std::move(image_type), std::move(date), std::move(file_name), std::move(file_content)}));
}

}  // namespace cvv::interface::reflas
