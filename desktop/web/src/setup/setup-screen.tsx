import { useEffect, useMemo } from "react";
import { useStore } from "zustand";
import { ImportStep } from "../import/import-step";
import type { ApiClient } from "@tarvik/api/client";
import type { IdentityModel, IdentityState } from "../auth/identity";
import type { Platform } from "../platform/bridge";
import type { Clock } from "../shared/logic/clock";
import { StageSwap } from "../shared/ui/stage-swap";
import { CoverMascotScreen } from "../shared/ui/mascot/cover-mascot-context";
import { HearingStep } from "./hearing-step";
import { NameStep } from "./name-step";
import { ReadyStep } from "./ready-step";
import { SETUP_STEPS, SetupModel } from "./setup-model";

const settled = () => undefined;

export interface SetupScreenProps {
  platform: Platform;
  api: ApiClient;
  identity: IdentityModel;
  who: IdentityState;
  clock: Clock;
}

// The first-run set-up: one step at a time, swapped with the stage transition.
export function SetupScreen({ platform, api, identity, who, clock }: SetupScreenProps) {
  const model = useMemo(
    () => new SetupModel({ api, platform, onFinish: () => void identity.refresh() }),
    // A new account starts the set-up afresh.
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [api, platform, identity, who.accountKey],
  );
  const step = useStore(model.store, (state) => state.step);
  const importPhase = useStore(model.canvas.store, (state) => state.phase);

  useEffect(() => {
    if (step !== "canvas") return;
    model.canvas.open(() => model.next());
    return () => model.canvas.close();
  }, [model, step]);

  const stageKey = step === "canvas" ? `canvas:${importPhase}` : step;
  const render = (key: string) => {
    if (key === "name") return <NameStep model={model} />;
    if (key === "hearing") return <HearingStep model={model} />;
    if (key === "ready") return <ReadyStep model={model} />;
    return <ImportStep model={model.canvas} at={SETUP_STEPS.indexOf("canvas") + 1} of={SETUP_STEPS.length} onSkip={() => model.next()} onBack={() => model.back()} />;
  };
  // Every step shares one mascot controller, so the mascot keeps looking where it looked across the steps.
  return (
    <CoverMascotScreen>
      <StageSwap stageKey={stageKey} clock={clock} render={render} onSettled={settled} />
    </CoverMascotScreen>
  );
}
