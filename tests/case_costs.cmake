# Read by ctest once the test programs' cases are listed: the cases that take longest, each with
# a cost (roughly its seconds on a quiet machine). A run without timings of its own (a fresh
# build folder, CI) starts the costliest tests first; without these it would start these long
# cases wherever they fall in the list, and one started last holds the whole run up at its end.
# Once a build folder has run its tests, ctest's recorded times take over.
foreach(case_and_cost
    QuitRequest.EveryScreenEndsTheProgramWithEverythingSaved:30
    SceneFrames.DrawnAndUndrawnRunsLeaveTheSamePlayState:10
    SceneFrames.UpdateGameFrameDrawnOrNotStaysEqual:9
    BooleanClip.BooleansOfPrimitivesAreClosedWithTheRightVolume:9
    DataMenuLayout.EveryTextStandsInsideItsFrameApartFromTheOthers:8
    DataMenuLayout.EditorPanelTextsStandApartInsideThePanel:6
    PresentationScreens.ClosingPageEndsOnEnterClickOrClose:6
    StageRunningTest.FortyLevelsThenOneStagePerPassToTheCompleteScreen:5
    SlideTest.TimeRunsByModeAndInput:5
    LevelStart.CyclesAreFlat:4
    MeshBuilder.PlaneGroupsBeyondSixteenBitsAreRefused:4
    PresentationScreens.MenuPageFadesInEachTimeItIsShown:4
    LogoIntro.AClosedWindowEndsTheIntroAtOnceAndF12DoesNothing:3
    ModelReader.PackedBlocksUpTo64MiBAreRead:3
    PresentationShutdown.ClosingPageThenTheSettings:3
    ScoreSubmissionTest.HangingNameLookupIsBounded:3
    EndScreenSubmissionTest.SentLineShowsOnlyForARecordThatWentOut:3
    SavedFiles.KillDuringSavesLeavesOldOrNew:3
    SoundEngine.StartsAndStopsAHundredTimes:3)
  string(REPLACE ":" ";" case_and_cost "${case_and_cost}")
  list(GET case_and_cost 0 case)
  list(GET case_and_cost 1 cost)
  set_tests_properties(${case} PROPERTIES COST ${cost})
endforeach()
