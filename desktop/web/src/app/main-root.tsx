import { lazy, Suspense, useCallback, useEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { useStore } from "zustand";
import type { ApiClient } from "@tarvik/api/client";
import type { ClassRecord } from "@tarvik/api/records";
import type { Legal } from "../config";
import { realClock, type Clock } from "../shared/logic/clock";
import type { Platform } from "../platform/bridge";
import SignInScreen from "../auth/sign-in-screen";
import { EmptyFrame } from "../shared/ui/brand";
import { HomeModel } from "../home/home-model";
import { HomeShell } from "../home/home-shell";
import type { HomePage } from "../home/sidebar";
import { IdentityModel, type Phase } from "../auth/identity";
import { ServiceStatus } from "../shared/logic/service-status";
import { useIslandFollowsSettings } from "../lecture/island-follow";
import type { Layout, LegalLinks, MainScreenProps, ReviewRequest, Screen, SettingsTab, UsageTaps } from "./screen-props";
import type { ReviewView } from "../review/review-model";
import { useUpdates, UpdateNotice } from "../updates/updates-view";
import { createStage } from "../lecture/stage";
import { handedOverCards } from "../lecture/cards";
import { LectureModel } from "../lecture/lecture-model";
import { SlidesPicker } from "../slides/slides-picker";
import { ReadyWhen, StageSwap } from "../shared/ui/stage-swap";
import { TermsScreen } from "../auth/terms-screen";
import { UsageLog } from "../usage/usage-log";
import { connectUsageLog, usagePoster } from "../usage/usage-sources";
import { useFullBleed, useShowWindowOnce } from "./window-effects";
import { useSettingsShortcut } from "../settings/settings-shortcut";
import { WindowControlsProvider } from "../shared/ui/window-controls";
import { BrowserNameProvider } from "../platform/browser-name";
import { logFailure } from "../platform/page-log";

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

// The class an automatic test recording runs in.
export const DEVELOPMENT_CLASS: ClassRecord = {
  id: "phase-0-class",
  name: "Development class",
  venue: "room",
  schedule: null,
  color: "blue",
  symbol: "math",
  mode: "lecture",
  tone: "natural",
};

const SIGN_OUT_FLUSH_MS = 3000;

type StageGroup = "signin" | "terms" | "setup" | "app";
const stageOf = (phase: Phase): StageGroup => (phase === "loading" || phase === "ready" ? "app" : phase);

// The main window: who the student is, which screen shows, lectures, the window's frame and layout.
export function MainRoot({ platform, api, sessionUrl, mcpUrl, legal, autoRecordSeconds = null, clock = realClock, service: given }: MainRootProps) {
  const [service] = useState(() => given ?? new ServiceStatus());
  const identity = useMemo(() => new IdentityModel(platform.auth, api, undefined, clock), [platform, api, clock]);
  const who = useStore(identity.store);
  const lecture = useMemo(() => new LectureModel(platform.capture, clock), [platform, clock]);
  useEffect(() => () => lecture.dispose(), [lecture]);
  const stage = useMemo(() => createStage(platform, api, sessionUrl, lecture), [platform, api, sessionUrl, lecture]);
  useEffect(() => () => stage.dispose(), [stage]);
  const { live } = useStore(stage.store);
  // Per-account models are made afresh whenever the account changes.
  const accountModels = () => ({ key: who.accountKey, home: new HomeModel(api, clock), classSlides: new SlidesPicker(api) });
  const [account, setAccount] = useState(accountModels);
  if (account.key !== who.accountKey) setAccount(accountModels());
  const { home, classSlides } = account;
  useEffect(
    () =>
      identity.store.subscribe((state, previous) => {
        if (state.phase === "ready" && previous.phase !== "ready") void home.load();
      }),
    [identity, home],
  );
  // A start that failed for want of the service is old news once the classes load again.
  useEffect(
    () =>
      home.store.subscribe((state, previous) => {
        if (state.status === "ready" && state.classes !== previous.classes) stage.forgetStartFailure();
      }),
    [home, stage],
  );

  const [shown, setShown] = useState<{ screen: Screen; accountKey: number }>({ screen: "home", accountKey: 0 });
  const screen = shown.accountKey === who.accountKey ? shown.screen : "home";
  // The home shell's own page, kept while the root's screen stays, so a shell made again (after signing in again)
  // opens where the student was.
  const [shellPage, setShellPage] = useState<{ screen: Screen; accountKey: number; page: HomePage } | null>(null);
  const [review, setReview] = useState<ReviewRequest | null>(null);
  const [reviewView, setReviewView] = useState<ReviewView | null>(null);
  const [settingsTab, setSettingsTab] = useState<SettingsTab | null>(null);
  const [layout, setLayout] = useState<Layout>("full");
  const [settledStage, setSettledStage] = useState<string | null>(null);

  useEffect(() => {
    void identity.refresh();
    return identity.retryWhenBack(window, () => !service.reachable);
  }, [identity, service]);
  // A refused sign-in sends the student to sign in again; a lecture that is recording finishes first.
  const signInLost = useRef({ pending: false, live });
  useEffect(() => {
    signInLost.current.live = live;
    if (live || !signInLost.current.pending) return;
    signInLost.current.pending = false;
    void identity.signInExpired();
  }, [live, identity]);
  useEffect(
    () =>
      service.onSignInLost(() => {
        if (signInLost.current.live) signInLost.current.pending = true;
        else void identity.signInExpired();
      }),
    [service, identity],
  );

  // Taps name the screen they came from; the log is the one for this window's life.
  const usageLog = useMemo(() => new UsageLog(clock), [clock]);
  useEffect(() => usageLog.from(live ? "live" : screen), [usageLog, live, screen]);
  useEffect(() => connectUsageLog(usageLog, platform, (callback) => stage.onEnded(callback)), [usageLog, platform, stage]);
  const usage: UsageTaps = useMemo(
    () => ({
      tap: (action) => usageLog.tap(action),
      changed: (setting, value) => usageLog.changed(setting, String(value)),
      lectureUnavailable: (reason, status) => usageLog.lectureUnavailable(reason, status),
      forget: () => usageLog.forget(),
    }),
    [usageLog],
  );
  const beforeRestart = useCallback(async () => {
    usage.tap("update_restart");
    await usageLog.flush().catch(logFailure("send the usage log before the restart"));
  }, [usage, usageLog]);
  const updates = useUpdates(platform, { stage, phase: who.phase, beforeRestart });
  useEffect(
    () => usageLog.postWith(usagePoster(api, platform.os, () => updates.model.store.getState().version)),
    [usageLog, api, platform, updates.model],
  );
  const legalLinks: LegalLinks = useMemo(() => ({ ...legal, open: (url) => void platform.links.open(url).catch(logFailure("open a link")) }), [legal, platform]);

  const onScreen = useCallback(
    (next: Screen) => {
      if (next === "class" && review?.classId) home.select(review.classId);
      setShown({ screen: next, accountKey: identity.state.accountKey });
      setShellPage(null);
      if (next === "home" || next === "classes" || next === "class") {
        void identity.refresh();
        void home.load();
      }
    },
    [identity, home, review],
  );
  const openLecture = useCallback(
    (request: Omit<ReviewRequest, "cards" | "ended">) => {
      usage.tap(request.shortcut === "recap" ? "lecture_recap" : request.shortcut === "quiz" ? "lecture_quiz" : "lecture_open");
      setReview({ ...request, cards: [], ended: false });
      onScreen("review");
    },
    [usage, onScreen],
  );
  useEffect(
    () =>
      stage.onReview((ended) => {
        setReview({ lectureId: ended.lectureId, title: ended.title, classId: ended.classId, cards: handedOverCards(lecture.store.getState().cards), ended: true });
        onScreen("review");
      }),
    [stage, lecture, onScreen],
  );

  const openSettings = useCallback(
    (tab: SettingsTab = "general") => {
      usage.tap("settings_open");
      setSettingsTab(tab);
    },
    [usage],
  );
  // The sign-out is reported before the account's token goes; a service that does not answer delays it briefly.
  const signOut = useCallback(() => {
    usage.tap("sign_out");
    const bounded = new Promise<void>((resolve) => clock.schedule(SIGN_OUT_FLUSH_MS, resolve));
    void Promise.race([usageLog.flush(), bounded]).finally(() => void identity.signOut());
  }, [usage, usageLog, identity, clock]);
  const startRecording = useCallback(
    (cls: ClassRecord) => {
      if (updates.offer.installing) return;
      usage.tap("record_start");
      void stage.start(cls, classSlides.startPick(cls.id));
    },
    [usage, stage, classSlides, updates.offer.installing],
  );
  const onLayout = useCallback(
    (next: Layout) => {
      setLayout(next);
      platform.mainWindow.layout(next).catch(() => setLayout("full"));
    },
    [platform],
  );
  // A lecture's end returns the window to the full layout.
  const [wasLive, setWasLive] = useState(live);
  if (wasLive !== live) {
    setWasLive(live);
    if (!live && layout !== "full") {
      setLayout("full");
      platform.mainWindow.layout("full").catch(logFailure("lay out the main window"));
    }
  }

  // A test build may ask for one automatic recording per page life.
  const autoRecorded = useRef(false);
  useEffect(() => {
    if (autoRecorded.current || autoRecordSeconds === null || autoRecordSeconds <= 0) return;
    autoRecorded.current = true;
    void stage.start(DEVELOPMENT_CLASS).then(() => clock.schedule(autoRecordSeconds * 1000, () => void stage.stop()));
  }, [autoRecordSeconds, stage, clock]);

  useEffect(() => {
    const place = (screenName: string, tab: string | null = null, shownLayout: string | null = null) => ({ screen: screenName, tab, layout: shownLayout });
    if (who.phase === "loading") usageLog.show(null);
    else if (who.phase === "terms") usageLog.show(place("signin"));
    else if (who.phase !== "ready") usageLog.show(place(who.phase));
    else if (settingsTab !== null) usageLog.show(place("settings", settingsTab));
    else if (live) usageLog.show(place("live", null, layout));
    else if (screen === "review" && review) usageLog.show(place("review", reviewView));
    else usageLog.show(place(screen === "review" ? "home" : screen));
  }, [usageLog, who.phase, settingsTab, live, layout, screen, review, reviewView]);

  const stageKey = stageOf(who.phase);
  useShowWindowOnce(platform, clock, who.phase !== "loading" && updates.known);
  useFullBleed(platform, who.phase !== "ready" || live, settledStage === stageKey);
  useIslandFollowsSettings(platform, lecture.store);
  useSettingsShortcut(platform.os, who.phase === "ready" && settingsTab === null, () => openSettings("general"));

  const props: MainScreenProps = {
    platform,
    api,
    clock,
    identity,
    who,
    stage,
    live,
    screen,
    onScreen,
    openLecture,
    startRecording,
    classSlides,
    usage,
    legal: legalLinks,
    openSettings,
    signOut,
    update: updates.offer,
    updates: updates.model,
    installing: updates.offer.installing,
    mcpUrl,
    sessionUrl,
    service,
  };

  const render = (group: string): ReactNode => {
    if (group === "signin") {
      return (
        <SignInScreen auth={platform.auth} legal={legalLinks} expired={who.expired} email={who.expired ? who.email : null} onSignedIn={(session, consent) => void identity.signedIn(session, consent)} />
      );
    }
    if (group === "terms") return <TermsScreen agree={identity.agreeToTerms} legal={legalLinks} signOut={platform.auth.required ? signOut : null} />;
    if (group === "setup") return <SetupScreen {...props} />;
    if (who.phase === "loading") return <EmptyFrame />;
    if (live) return <LiveScreen {...props} lecture={lecture} layout={layout} onLayout={onLayout} />;
    if (screen === "review" && review) return <ReviewScreen {...props} request={review} onView={setReviewView} />;
    const page = screen === "review" ? "home" : screen;
    const kept = shellPage && shellPage.screen === page && shellPage.accountKey === who.accountKey ? shellPage.page : page;
    return (
      <HomeShell
        key={`${who.accountKey}:${page}`}
        screen={props}
        model={home}
        page={kept}
        onPage={(next) => setShellPage({ screen: page, accountKey: who.accountKey, page: next })}
      />
    );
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
            <SettingsDialog {...props} tab={settingsTab} onTab={setSettingsTab} onClose={() => setSettingsTab(null)} />
          </Suspense>
        )}
        <UpdateNotice updates={updates} />
      </BrowserNameProvider>
    </WindowControlsProvider>
  );
}
