import type * as React from "react";
import { Card, CardContent, CardHeader } from "@/components/ui/card";
import { Skeleton } from "@/components/ui/small";

/** Grey blocks in the shape of a settings card while it loads. */
export function SettingsSkeleton({ cards = 1 }: { cards?: number }) {
  return (
    <div className="space-y-6 p-6" data-testid="settings-loading">
      <Skeleton className="h-8 w-64" />
      <Skeleton className="h-4 w-96" />
      {Array.from({ length: cards }, (_, i) => (
        <Card key={i}>
          <CardHeader>
            <Skeleton className="h-6 w-48" />
            <Skeleton className="h-4 w-80" />
          </CardHeader>
          <CardContent className="space-y-4">
            <Skeleton className="h-10 w-full" />
            <Skeleton className="h-24 w-full" />
          </CardContent>
        </Card>
      ))}
    </div>
  );
}

/** The page's heading: icon, title, an info popover and a line under it. */
export function SettingsHeading({ icon, title, info, subtitle }: { icon?: React.ReactNode; title: string; info?: React.ReactNode; subtitle: string }) {
  return (
    <div>
      <div className="flex items-center gap-2">
        {icon}
        <h1 className="text-2xl font-bold tracking-tight">{title}</h1>
        {info}
      </div>
      <p className="text-muted-foreground">{subtitle}</p>
    </div>
  );
}
