import { lazy, Suspense, useEffect, useMemo, useState, type ReactNode } from "react";
import { useStore } from "zustand";
import type { ApiClient } from "@tarvik/api/client";
import type { Legal } from "../config";
import SignInScreen from "../auth/sign-in-screen";
import { TermsScreen } from "../auth/terms-screen";
import type { Phase } from "../auth/identity";
import { HomeShell } from "../home/home-shell";
import { useIslandFollowsSettings } from "../lecture/island-follow";
import type { Platform } from "../platform/bridge";
import { BrowserNameProvider } from "../platform/browser-name";
import { logFailure } from "../platform/page-log";
import { useSettingsShortcut } from "../settings/settings-shortcut";
import { realClock, type Clock } from "../shared/logic/clock";
import type { LegalLinks } from "../shared/logic/navigation";
import { ServiceStatus } from "../shared/logic/service-status";
import { EmptyFrame } from "../shared/ui/brand";
import { ReadyWhen, StageSwap } from "../shared/ui/stage-swap";
import { WindowControlsProvider } from "../shared/ui/window-controls";
import { useUpdates, UpdateNotice } from "../updates/updates-view";
import { homePage, MainWindowModel, shownScreen } from "./main-window-model";
import { useFullBleed, useShowWindowOnce } from "./window-effects";

// The heavier screens, each loaded when first shown.
const loadSetup = () => import("../setup/setup-screen").then((module) => ({ default: module.SetupScreen }));
const SetupScreen = lazy(loadSetup);
const LiveScreen = lazy(() => import("../live/live-page").then((module) => ({ default: module.LivePage })));
const ReviewScreen = lazy(() => import("../review/review-screen"));
const SettingsDialog = lazy(() => import("../settings/settings-dialog").then((module) => ({ default: module.SettingsDialog })));

export interface MainRootProps {
  platform: Platform;
  api: ApiClient;
  sessionUrl: string;
  mcpUrl: string;
  legal: Legal;
  autoRecordSeconds?: number | null;
  clock?: Clock;
  // What the REST client tells of the service (it must be the client's watch).
  service?: ServiceStatus;
}

type StageGroup = "signin" | "terms" | "setup" | "app";
const stageOf = (phase: Phase): StageGroup => (phase === "loading" || phase === "ready" ? "app" : phase);

// The main window: the screen its model says, lectures, the window's frame and layout.
export function MainRoot({ platform, api, sessionUrl, mcpUrl, legal, autoRecordSeconds = null, clock = realClock, service: given }: MainRootProps) {
  const [service] = useState(() => given ?? new ServiceStatus());
  const model = useMemo(
    () => new MainWindowModel({ platform, api, sessionUrl, clock, service, host: window, autoRecordSeconds }),
    [platform, api, sessionUrl, clock, service, autoRecordSeconds],
  );
  useEffect(() => model.start(), [model]);
  const { identity, stage, lecture, usage } = model;
  const who = useStore(identity.store);
  const { live } = useStore(stage.store);
  const state = useStore(model.store);
  const { home, classSlides } = model.accountFor(who.accountKey);
  const screen = shownScreen(state, who.accountKey);
  const { review, settingsTab, layout } = state;
  const [settledStage, setSettledStage] = useState<string | null>(null);
  const updates = useUpdates(model.updates, stage, who.phase);
  const legalLinks: LegalLinks = useMemo(() => ({ ...legal, open: (url) => void platform.links.open(url).catch(logFailure("open a link")) }), [legal, platform]);

  const stageKey = stageOf(who.phase);
  useShowWindowOnce(platform, clock, who.phase !== "loading" && updates.known);
  useFullBleed(platform, who.phase !== "ready" || live, settledStage === stageKey);
  useIslandFollowsSettings(platform, lecture.store);
  useSettingsShortcut(platform.os, who.phase === "ready" && settingsTab === null, () => model.openSettings("general"));

  // What the screens take of the window, each screen its own part of it.
  const props = {
    platform,
    api,
    clock,
    identity,
    who,
    stage,
    live,
    screen,
    onScreen: model.goTo,
    openLecture: model.openLecture,
    startRecording: model.startRecording,
    classSlides,
    usage,
    openSettings: model.openSettings,
    signOut: model.signOut,
    update: updates.offer,
    updates: updates.model,
    installing: updates.offer.installing,
    mcpUrl,
    service,
  };

  const render = (group: string): ReactNode => {
    if (group === "signin") {
      return (
        <SignInScreen auth={platform.auth} legal={legalLinks} expired={who.expired} email={who.expired ? who.email : null} onSignedIn={(session, consent) => void identity.signedIn(session, consent)} />
      );
    }
    if (group === "terms") return <TermsScreen agree={identity.agreeToTerms} legal={legalLinks} signOut={platform.auth.required ? model.signOut : null} />;
    if (group === "setup") return <SetupScreen {...props} />;
    if (who.phase === "loading") return <EmptyFrame />;
    if (live) return <LiveScreen {...props} lecture={lecture} layout={layout} onLayout={model.layOut} />;
    if (screen === "review" && review) return <ReviewScreen {...props} request={review} onView={model.showReviewView} />;
    const page = screen === "review" ? "home" : screen;
    return <HomeShell key={`${who.accountKey}:${page}`} screen={props} model={home} page={homePage(state, who.accountKey)} onPage={model.keepShellPage} />;
  };

  return (
    <WindowControlsProvider platform={platform}>
      <BrowserNameProvider platform={platform}>
        <StageSwap
          stageKey={stageKey}
          clock={clock}
          onSettled={setSettledStage}
          render={(group) => (
            <>
              {/* Outside the suspense boundary, so the swap waits for the screen's code. */}
              {group === "setup" && <ReadyWhen load={loadSetup} />}
              <Suspense fallback={<EmptyFrame />}>{render(group)}</Suspense>
            </>
          )}
        />
        {settingsTab !== null && (who.phase === "loading" || who.phase === "ready") && (
          <Suspense fallback={null}>
            <SettingsDialog {...props} tab={settingsTab} onTab={model.showSettingsTab} onClose={model.closeSettings} />
          </Suspense>
        )}
        <UpdateNotice updates={updates} />
      </BrowserNameProvider>
    </WindowControlsProvider>
  );
}
