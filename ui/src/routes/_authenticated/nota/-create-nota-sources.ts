import type { CreateNotaSources } from "@/features/nota/api/create-nota-sources";
import { activeSupplierDebts } from "@/features/utang-piutang/api/utang-piutang-service";

// The reader of another feature that the create-nota screen needs, put together here because a
// feature does not import another.
export const createNotaSources: CreateNotaSources = {
  activeDebts: async (supplierId) =>
    (await activeSupplierDebts(supplierId)).map((d) => ({
      id: d.id,
      jenis: d.jenis,
      nominalSisa: Number(d.nominalSisa),
      keterangan: d.keterangan,
      sumber: d.sumber,
    })),
};
