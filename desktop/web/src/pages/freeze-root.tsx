import { useEffect, useState } from "react";
import type { FreezeView, Platform } from "../platform/bridge";
import { SettingsEcho, useDeviceSettings } from "./settings-echo";

// The freeze window until the overlay exists: the latest view it was given and the device settings.
export function FreezeRoot({ platform }: { platform: Platform }) {
  const settings = useDeviceSettings(platform);
  const [view, setView] = useState<FreezeView | null>(null);
  useEffect(() => {
    const stopView = platform.freeze.onView(setView);
    const stopUpdate = platform.freeze.onUpdate(setView);
    return () => {
      stopView();
      stopUpdate();
    };
  }, [platform]);
  const name = typeof view?.name === "string" ? view.name : null;
  return (
    <main className="m-2 rounded-2xl bg-neutral-900/90 p-3 text-white">
      <p data-testid="freeze-name">{name ?? "No card on show"}</p>
      <SettingsEcho settings={settings} />
    </main>
  );
}
