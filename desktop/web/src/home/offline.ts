import { useEffect } from "react";
import { useStore } from "zustand";
import type { HomeScreenProps } from "./home-props";
import type { HomeModel } from "./home-model";

// A part that has nothing to show while the offline notice stands for its failure.
export const NOT_LOADED = "Not loaded yet.";

// Whether the home shell shows its one offline notice (the service cannot be reached, or the class list could not
// be reloaded, while classes are shown). While it does, the pages' parts show no load failures of their own.
export function useOfflineNotice(model: HomeModel, screen: Pick<HomeScreenProps, "service">): boolean {
  const reachable = useStore(screen.service.store, (state) => state.reachable);
  const shown = useStore(model.store, (state) => (!reachable || state.status === "unavailable") && state.classes.length > 0);
  return shown;
}

// Try again: when the service could not be reached, the identity asks it again and its answer reloads the pages
// (useReloadWhenBack); otherwise the pages reload at once.
export function retryHome(model: HomeModel, screen: Pick<HomeScreenProps, "service" | "identity">) {
  void screen.identity.refresh();
  if (screen.service.reachable) void model.load();
}

// The pages load again as soon as the service answers after it could not be reached.
export function useReloadWhenBack(model: HomeModel, screen: Pick<HomeScreenProps, "service">) {
  useEffect(() => screen.service.onBack(() => void model.load()), [model, screen.service]);
}
