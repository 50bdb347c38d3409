// The play scene.
#include "GameScene.h"

#include <algorithm>

std::vector<System::Ent> GameScene::_heroes;
std::vector<uint32_t> GameScene::_heroEids;

void GameScene::tick(double step) {}

void GameScene::animate(double frameTime) {}

void GameScene::addHero(System::Ent& hero)
{
    _heroEids.push_back(hero.eid);
    _heroes.push_back(hero);
}

System::Ent* GameScene::hero(int i)
{
    if (i < 0 || static_cast<size_t>(i) >= _heroes.size()) {
        return &System::Ent::ZERO();
    }
    return &_heroes[static_cast<size_t>(i)];
}

bool GameScene::isHero(uint32_t eid)
{
    return std::find(_heroEids.begin(), _heroEids.end(), eid) != _heroEids.end();
}
