import { findHargaBrondolanForDate, findHargaTbsForDate } from "@/features/master-data/api/harga-service";
import { millService } from "@/features/master-data/api/mill-service";
import { supplierService } from "@/features/master-data/api/supplier-service";
import type { CreateNotaSources } from "@/features/nota/api/create-nota-sources";
import { reflasService } from "@/features/reflas/api/reflas-service";
import { activeSupplierDebts } from "@/features/utang-piutang/api/utang-piutang-service";

// The readers of other features that the create-nota screen needs, put together here because a
// feature does not import another.
export const createNotaSources: CreateNotaSources = {
  suppliersWithOpenReflas: async () => (await supplierService.getSuppliers({ isActive: true, hasReflasBelumDinota: true, limit: 100 })).data,
  activeMills: async () => (await millService.getMills({ isActive: true, limit: 100 })).data,
  openReflas: async (supplierId, search) =>
    (await reflasService.getReflas({ status: "belum_dinota", supplierId, search: search || undefined, limit: 50 })).data,
  activeDebts: async (supplierId) =>
    (await activeSupplierDebts(supplierId)).map((d) => ({
      id: d.id,
      jenis: d.jenis,
      nominalSisa: Number(d.nominalSisa),
      keterangan: d.keterangan,
      sumber: d.sumber,
    })),
  findHargaTbsForDate,
  findHargaBrondolanForDate,
};
