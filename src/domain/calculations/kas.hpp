#pragma once

#include <expected>
#include <optional>
#include <string>

namespace cvv::domain {

// Whether a balance covers an amount going out, both in whole rupiah.
struct ValidateSaldoCukupCommand {
  static std::expected<bool, std::string> execute(double saldo, double jumlah_keluar);
};

// The balance after a movement: balance + debit − credit, each in whole rupiah.
struct CalculateSaldoAfterCommand {
  static std::expected<double, std::string> execute(double saldo_sekarang, std::optional<double> debit,
                                                    std::optional<double> kredit);
};

}  // namespace cvv::domain
